/*
 * Collects failed file names without duplicates and builds the player's message: an optional cause
 * line, a count line, then at most three names.
 */
#include "ui/mainwindow/FailureSummary.h"

#include "update/report/FailureTexts.h"

namespace kaldoria::mainwindow {

void FailureSummary::add(const QString& name) {
    if (!m_names.contains(name))
        m_names << name;
}

QString FailureSummary::countText(const QString& configured) const {
    return update::FailureTexts::filesFailed(configured, count());
}

QString FailureSummary::message(const QString& configured) const {
    // With five names, the first three are joined and ", …" stands for the other two.
    QString names = m_names.mid(0, kNamesShown).join(QStringLiteral(", "));
    if (count() > kNamesShown)
        names += QStringLiteral(", \u2026");
    const QString count = countText(configured) + QLatin1Char('\n') + names;
    return m_cause.isEmpty() ? count : m_cause + QLatin1Char('\n') + count;
}

} // namespace kaldoria::mainwindow
