/*
 * Helpers that get written data onto the disk before a name points at it. syncFile and
 * commitToDisk fsync a file's data before it is renamed into place, and replaceFile renames a
 * finished temporary file over its target, through a former spelling when one is given.
 * holdsExactly lets a writer skip a rewrite when the bytes are unchanged. The functions share no
 * state.
 */
#include "platform/FileSync.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace kaldoria::platform {

bool syncFile(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The descriptor is closed whether or not the flush succeeded; only the fsync result is
    // returned.
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

QString replaceFile(const QString& temporary, const QString& target, const QString& former) {
    // The rename goes over `former` when one is given, so that file's permissions are the ones
    // carried over. For example, target "Game.bin" with former "game.bin" renames the temporary
    // over "game.bin", then "game.bin" to "Game.bin".
    const QString& over = former.isEmpty() ? target : former;
    const QFileInfo replaced(over);
    // Only a plain executable file passes its bits on, OR-ed into the temporary's own; a link or a
    // folder passes nothing.
    if (replaced.isFile() && !replaced.isSymLink() && replaced.isExecutable())
        QFile::setPermissions(temporary, QFile::permissions(temporary) | replaced.permissions());
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(over).constData()) != 0)
        return qt_error_string(errno);
    if (!former.isEmpty() &&
        std::rename(QFile::encodeName(former).constData(), QFile::encodeName(target).constData()) != 0)
        return qt_error_string(errno);
    return {};
}

bool commitToDisk(QSaveFile& file) {
    // After cancelWriting, commit() returns false and drops the temporary file instead of renaming
    // it.
    if (!file.flush() || ::fsync(file.handle()) != 0)
        file.cancelWriting();
    return file.commit();
}

bool holdsExactly(const QString& path, const QByteArray& bytes) {
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isFile() || info.size() != bytes.size())
        return false;
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.readAll() == bytes;
}

} // namespace kaldoria::platform
