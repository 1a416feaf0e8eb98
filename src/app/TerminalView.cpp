/*
 * Keeps at most one progress line on screen, redrawn in place with a carriage return and the
 * erase-to-end-of-line escape. Every printed line first erases it, prints, then redraws it at
 * once; redraws asked by progress updates come at most once per 100 ms. When the output is not a
 * terminal no progress line is ever drawn, and the bar percent, total percent and transfer rate
 * are only stored.
 */
#include "app/TerminalView.h"

#include <QByteArray>
#include <QStringList>

#include <unistd.h>

namespace kaldoria::app {

namespace {

// Width of the drawn bar in characters.
constexpr int kBarChars = 30;
// The least time between two redraws that are not forced.
constexpr qint64 kRedrawMs = 100;

// Clamps `done` into 0..count, so 150 of 100 shows 100; a count of 0 or less shows 0. Integer
// division rounds down: 3 of 8 gives 37.
int percentOf(qint64 done, qint64 count) {
    return count > 0 ? static_cast<int>(100 * qBound<qint64>(0, done, count) / count) : 0;
}

} // namespace

TerminalView::TerminalView(std::FILE* out, std::FILE* err)
    : m_out(out), m_err(err), m_terminal(::isatty(::fileno(out)) == 1) {
    m_redrawClock.start();
}

TerminalView::~TerminalView() {
    // Erases the progress line so that nothing later is printed after it.
    clearProgress();
}

QString TerminalView::progressLine(int barPercent, qint64 loaded, qint64 size, double bytesPerSecond,
                                   int totalPercent) {
    const int percent = qBound(0, barPercent, 100);
    // For 37%, 37 * 30 / 100 gives 11 '#' and 19 '.'.
    const int filled = percent * kBarChars / 100;
    QString line = QLatin1Char('[') + QString(filled, QLatin1Char('#')) +
                   QString(kBarChars - filled, QLatin1Char('.')) + QStringLiteral("] ") +
                   QString::number(percent).rightJustified(3) + QLatin1Char('%');
    if (size > 0)
        line += QLatin1String("  ") + update::TransferRate::text(loaded, size, bytesPerSecond);
    if (totalPercent >= 0)
        line += QLatin1String("  total ") + QString::number(totalPercent) + QLatin1Char('%');
    return line;
}

void TerminalView::printLine(const QString& line) {
    clearProgress();
    std::fputs(line.toLocal8Bit().constData(), m_out);
    std::fputc('\n', m_out);
    std::fflush(m_out);
    // Forced so that the bar comes back under the new line at once, whatever the clock says.
    redrawProgress(true);
}

void TerminalView::clearProgress() {
    if (!m_progressShown)
        return;
    // Writes nothing unless a bar was drawn, so output that is not a terminal never gets escape
    // codes.
    std::fputs("\r\033[K", m_out);
    m_progressShown = false;
}

void TerminalView::redrawProgress(bool force) {
    if (!m_terminal)
        return;
    if (!force && m_redrawClock.elapsed() < kRedrawMs)
        return;
    m_redrawClock.restart();
    const QString line = progressLine(m_barPercent, m_transfer.received(), m_transfer.length(),
                                      m_transfer.bytesPerSecond(), m_totalPercent);
    std::fputs("\r\033[K", m_out);
    std::fputs(line.toLocal8Bit().constData(), m_out);
    std::fflush(m_out);
    m_progressShown = true;
}

void TerminalView::setStatusText(const QString& text) {
    // A repeated status prints nothing.
    if (text == m_lastStatus)
        return;
    m_lastStatus = text;
    printLine(text);
}

void TerminalView::setTotalText(const QString& text) {
    if (text == m_lastTotal)
        return;
    m_lastTotal = text;
    // On a terminal the text is not printed; the progress line is redrawn instead.
    if (!m_terminal)
        printLine(text);
    else
        redrawProgress(true);
}

void TerminalView::setStepProgress(int done, int count) {
    m_barPercent = percentOf(done, count);
    // Resets the transfer to a size of 0, so the bytes and rate drop out of the line until a
    // file's progress comes.
    m_transfer.update(0, 0);
    redrawProgress(false);
}

void TerminalView::setTotalProgress(qint64 done, qint64 count) {
    // Any count makes this 0 or more, so "total N%" shows from then on.
    m_totalPercent = percentOf(done, count);
    redrawProgress(false);
}

void TerminalView::setStartButtonEnabled(bool) {}

void TerminalView::setCheckAllVisible(bool) {}

void TerminalView::setCheckAllEnabled(bool) {}

void TerminalView::showMessage(const QString& text) {
    // Each line of a multi-line message gets its own "! " prefix.
    for (const QString& line : text.split(QLatin1Char('\n')))
        printLine(QStringLiteral("! ") + line);
}

void TerminalView::reportFailure(const QString& subject, const QString& reason) {
    // The bar on the output stream is erased first, since both streams may share one terminal.
    clearProgress();
    const QString line = QStringLiteral("Failed: ") + subject + QStringLiteral(": ") + reason + QLatin1Char('\n');
    std::fputs(line.toLocal8Bit().constData(), m_err);
    std::fflush(m_err);
    redrawProgress(true);
}

void TerminalView::setFileProgress(qint64 loaded, qint64 size) {
    m_barPercent = percentOf(loaded, size);
    m_transfer.update(loaded, size);
    redrawProgress(false);
}

} // namespace kaldoria::app
