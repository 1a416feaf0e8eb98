#pragma once

#include <QElapsedTimer>
#include <QtGlobal>

#include <cstdio>

namespace kaldoria::pack {

// The progress line of a publication on standard error: files and bytes done, the rate and
// the time left, redrawn in place. Drawn only when standard error is a terminal and the
// operator did not ask for quiet; the line is cleared when the work is done.
class PublishProgress {
public:
    PublishProgress(int files, qint64 bytes, bool quiet);
    ~PublishProgress();
    PublishProgress(const PublishProgress&) = delete;
    PublishProgress& operator=(const PublishProgress&) = delete;

    void show(int filesDone, qint64 bytesDone);

private:
    std::FILE* m_out = stderr;
    bool m_shown;
    int m_files;
    qint64 m_bytes;
    QElapsedTimer m_clock;
    qsizetype m_width = 0; // of the line drawn last, to clear it
};

} // namespace kaldoria::pack
