#pragma once

#include <QString>
#include <QStringList>

namespace kaldoria::mainwindow {

// The client files that an update run could not update, as the window tells the player:
// how many, and the first few by their list names.
class FailureSummary {
public:
    static constexpr int kNamesShown = 3;

    void clear() {
        m_names.clear();
        m_cause.clear();
    }
    // What the player is told first, as the cause of the failures (a full disk); empty for
    // none.
    void setCause(const QString& cause) { m_cause = cause; }
    // A file counts once however often it failed.
    void add(const QString& name);
    bool isEmpty() const { return m_names.isEmpty(); }
    int count() const { return int(m_names.size()); }

    // The cause on a line of its own when there is one, then how many files failed, from the
    // language's text `configured` (an English default when it is empty), and on a further
    // line the first names, with "…" when there are more.
    QString message(const QString& configured) const;
    // The count alone, for a line that has no room for names.
    QString countText(const QString& configured) const;

private:
    QStringList m_names;
    QString m_cause;
};

} // namespace kaldoria::mainwindow
