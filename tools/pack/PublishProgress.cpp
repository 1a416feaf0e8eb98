/*
 * Draws a one-line progress report on standard error and redraws it in place with a carriage
 * return. The constructor decides once whether to draw and starts the clock. show() rebuilds the
 * line from the counts it is given. The destructor blanks the widest line drawn.
 */
#include "PublishProgress.h"

#include "update/report/ByteSizeText.h"

#include <QString>

#include <unistd.h>

#include <algorithm>

namespace kaldoria::pack {

namespace {

// "1:05" or "1:02:05".
QString durationText(qint64 seconds) {
    const QString minutesAndSeconds =
        QStringLiteral("%1:%2").arg((seconds / 60) % 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
    // For 3725 seconds, minutesAndSeconds is "2:05", padded to "02:05", which gives "1:02:05".
    return seconds >= 3600 ? QStringLiteral("%1:%2").arg(seconds / 3600).arg(minutesAndSeconds.rightJustified(5, u'0'))
                           : minutesAndSeconds;
}

} // namespace

PublishProgress::PublishProgress(int files, qint64 bytes, bool quiet)
    : m_shown(!quiet && ::isatty(::fileno(m_out)) == 1), m_files(files), m_bytes(bytes) {
    m_clock.start();
}

PublishProgress::~PublishProgress() {
    if (m_shown && m_width > 0) {
        std::fprintf(m_out, "\r%*s\r", int(m_width), "");
        std::fflush(m_out);
    }
}

void PublishProgress::show(int filesDone, qint64 bytesDone) {
    if (!m_shown)
        return;
    const double seconds = double(m_clock.elapsed()) / 1000;
    const double rate = seconds > 0 ? double(bytesDone) / seconds : 0;
    QString line = QStringLiteral("%1/%2 files, %3 of %4")
                       .arg(filesDone)
                       .arg(m_files)
                       .arg(update::byteSizeText(double(bytesDone)), update::byteSizeText(double(m_bytes)));
    // The time left is the remaining bytes divided by the average rate since construction. For
    // example, 600 MB left at 20 MB/s gives 30 seconds, shown as "0:30".
    if (rate > 0 && bytesDone > 0) {
        line += QStringLiteral(", %1/s, %2 left")
                    .arg(update::byteSizeText(rate), durationText(qint64(double(m_bytes - bytesDone) / rate)));
    }
    const QByteArray text = line.toLocal8Bit();
    // Padding to the widest line drawn so far makes a shorter line cover what a longer one left
    // behind.
    std::fprintf(m_out, "\r%-*s", int(m_width), text.constData());
    std::fflush(m_out);
    m_width = std::max(m_width, text.size());
}

} // namespace kaldoria::pack
