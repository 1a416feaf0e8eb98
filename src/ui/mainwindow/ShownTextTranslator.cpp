#include "ui/mainwindow/ShownTextTranslator.h"

#include "update/report/FailureTexts.h"

#include <QRegularExpression>

namespace kaldoria::mainwindow {

namespace {

using startup::TextEntry;

// The texts that status lines and the total label are made of.
constexpr TextEntry kStatusTexts[] = {
    TextEntry::UnpackingPrefix, TextEntry::CheckedPrefix,     TextEntry::NothingToUpdate, TextEntry::DownloadingPrefix,
    TextEntry::UpdateFinished,  TextEntry::FullCheckFinished, TextEntry::FetchingList,    TextEntry::NoUpdateServer,
    TextEntry::NoGameServer,    TextEntry::GameServerSilent,  TextEntry::TotalPrefix,     TextEntry::FilesFailed,
    TextEntry::DiskFull,        TextEntry::UpdateIncomplete,  TextEntry::NoGameProgram,
};

const QString kPlaceholders[] = {QStringLiteral("%1"), QStringLiteral("%2")};

// A pattern that matches `text` with anything in place of its placeholders and anything
// after it; the placeholders' values are captured in their order in `text`.
QRegularExpression patternOf(const QString& text, QList<int>& placeholderOrder) {
    QString pattern = QRegularExpression::escape(text);
    // Escaping leaves the digits and puts a backslash before "%".
    static const QRegularExpression escaped(QStringLiteral(R"(\\%([12]))"));
    QRegularExpressionMatchIterator it = escaped.globalMatch(pattern);
    while (it.hasNext())
        placeholderOrder << it.next().captured(1).toInt();
    pattern.replace(escaped, QStringLiteral("(.*?)"));
    return QRegularExpression(QStringLiteral("^") + pattern + QStringLiteral("(.*)$"),
                              QRegularExpression::DotMatchesEverythingOption);
}

// The forms a line of `entry` may have been written from: the language's text, or the
// launcher's defaults when the language left it out.
QStringList formsOf(TextEntry entry, const QString& configured) {
    if (!configured.isEmpty())
        return {configured};
    switch (entry) {
    case TextEntry::FilesFailed:
        return {update::FailureTexts::filesFailedDefault(1), update::FailureTexts::filesFailedDefault(2)};
    case TextEntry::DiskFull:
        return {update::FailureTexts::diskFullDefault()};
    default: {
        const QString fallback = startup::defaultInterfaceText(entry);
        return fallback.isEmpty() ? QStringList() : QStringList{fallback};
    }
    }
}

// The current language's text of `entry`, or the launcher's default; `firstValue` is what
// stands for "%1" (a count picks the singular or the plural).
QString currentForm(TextEntry entry, const QString& firstValue) {
    const QString configured = startup::interfaceText(entry);
    if (!configured.isEmpty())
        return configured;
    if (entry == TextEntry::FilesFailed)
        return update::FailureTexts::filesFailedDefault(firstValue.toInt());
    if (entry == TextEntry::DiskFull)
        return update::FailureTexts::diskFullDefault();
    return startup::defaultInterfaceText(entry);
}

} // namespace

QString ShownTextTranslator::translate(const QString& shown) const {
    QStringList lines = shown.split(QLatin1Char('\n'));
    for (QString& line : lines)
        line = translateLine(line);
    return lines.join(QLatin1Char('\n'));
}

QString ShownTextTranslator::translateLine(const QString& shown) const {
    // The text that matches with the longest start before its first placeholder wins (so
    // "Total: " beats a count placed first), then the longest text ("Update finished" beats
    // "Update").
    QString best;
    std::pair<qsizetype, qsizetype> bestRank{-1, -1};
    for (const TextEntry entry : kStatusTexts) {
        for (const QString& before : formsOf(entry, m_previous.at(static_cast<size_t>(entry)))) {
            const qsizetype placeholder = before.indexOf(QLatin1Char('%'));
            const std::pair<qsizetype, qsizetype> rank{placeholder < 0 ? before.size() : placeholder, before.size()};
            if (rank <= bestRank)
                continue;
            QList<int> order;
            const QRegularExpressionMatch match = patternOf(before, order).match(shown);
            if (!match.hasMatch())
                continue;
            const auto value = [&](int number) { return match.captured(int(order.indexOf(number)) + 1); };
            QString now = currentForm(entry, order.contains(1) ? value(1) : QString());
            if (now.isEmpty())
                now = before;
            for (const int number : order)
                now.replace(kPlaceholders[number - 1], value(number));
            const QString rest = match.captured(static_cast<int>(order.size()) + 1);
            // What follows a prefix may be a status text of its own (the count after "Total: ").
            best = now + (rest.isEmpty() ? rest : translateLine(rest));
            bestRank = rank;
        }
    }
    return bestRank.first < 0 ? shown : best;
}

} // namespace kaldoria::mainwindow
