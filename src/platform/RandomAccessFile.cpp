/*
 * Wraps one POSIX descriptor for positioned I/O. create and openExisting open the descriptor with
 * O_NOFOLLOW and hand it to the object, which closes it when destroyed. Reads and writes use pread
 * and pwrite, so threads share no file position. startWriteback starts the disk writes early, and
 * flush waits for them with fdatasync.
 */
#include "platform/RandomAccessFile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kaldoria::platform {

RandomAccessFile::RandomAccessFile(int fd, QString path) : m_fd(fd), m_path(std::move(path)) {}

RandomAccessFile::~RandomAccessFile() {
    ::close(m_fd);
}

std::unique_ptr<RandomAccessFile> RandomAccessFile::create(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    constexpr int kFlags = O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW;
    // Mode 0644, less the umask, applies only to a newly made file; an existing file is truncated
    // and keeps its mode.
    int fd = ::open(name.constData(), kFlags, 0644);
    // A link planted at the name is removed, never written through.
    if (fd < 0 && errno == ELOOP && ::unlink(name.constData()) == 0)
        fd = ::open(name.constData(), kFlags, 0644);
    if (fd < 0)
        return nullptr;
    return std::unique_ptr<RandomAccessFile>(new RandomAccessFile(fd, path));
}

std::unique_ptr<RandomAccessFile> RandomAccessFile::openExisting(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return nullptr;
    return std::unique_ptr<RandomAccessFile>(new RandomAccessFile(fd, path));
}

bool RandomAccessFile::writeAt(qint64 offset, const char* data, qint64 size) {
    while (size > 0) {
        // pwrite may write fewer bytes than asked, so data and offset advance by what was written
        // until nothing is left; an interrupted call is retried, and a return of 0 ends the loop
        // as a failure.
        const ssize_t written = ::pwrite(m_fd, data, size_t(size), off_t(offset));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        offset += written;
        size -= written;
    }
    return true;
}

qint64 RandomAccessFile::readAt(qint64 offset, char* data, qint64 size) const {
    for (;;) {
        // Unlike writeAt, a short read is returned as it is; only an interrupted call is retried.
        const ssize_t got = ::pread(m_fd, data, size_t(size), off_t(offset));
        if (got < 0 && errno == EINTR)
            continue;
        return got;
    }
}

bool RandomAccessFile::reserve(qint64 length) {
    // ftruncate sets the length, cutting or zero-extending the file; posix_fallocate then backs
    // the whole range with blocks. It rejects a zero length, so that case is skipped.
    if (::ftruncate(m_fd, off_t(length)) != 0)
        return false;
    return length == 0 || ::posix_fallocate(m_fd, 0, off_t(length)) == 0;
}

qint64 RandomAccessFile::size() const {
    struct stat status {};
    return ::fstat(m_fd, &status) == 0 ? qint64(status.st_size) : -1;
}

void RandomAccessFile::startWriteback(qint64 offset, qint64 length) const {
    // Only a hint: a system that refuses it leaves the whole work to flush().
    ::sync_file_range(m_fd, off_t(offset), off_t(length), SYNC_FILE_RANGE_WRITE);
}

bool RandomAccessFile::flush() const {
    return ::fdatasync(m_fd) == 0;
}

} // namespace kaldoria::platform
