/*
 * Finds how far this process has read a file. It scans /proc/self/fd for descriptors whose link
 * resolves to the file's canonical path, then reads each one's offset from /proc/self/fdinfo.
 */
#include "platform/OpenFilePosition.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace kaldoria::platform {

namespace {

std::optional<qint64> positionOf(const QString& fd) {
    QFile info(QStringLiteral("/proc/self/fdinfo/") + fd);
    if (!info.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The first line is "pos:\t<offset>".
    const QByteArray line = info.readLine().trimmed();
    // A first line of any other form gives nothing, and that descriptor is skipped.
    if (!line.startsWith("pos:"))
        return std::nullopt;
    bool ok = false;
    const qint64 position = line.mid(4).trimmed().toLongLong(&ok);
    return ok ? std::optional(position) : std::nullopt;
}

} // namespace

std::optional<qint64> readPositionOf(const QString& path) {
    // Links in /proc/self/fd name resolved paths, so the comparison needs the canonical form; it
    // is empty when the file does not exist.
    const QString file = QFileInfo(path).canonicalFilePath();
    if (file.isEmpty())
        return std::nullopt;
    const QString descriptors = QStringLiteral("/proc/self/fd");
    std::optional<qint64> furthest;
    for (const QString& fd : QDir(descriptors).entryList(QDir::System | QDir::NoDotAndDotDot)) {
        if (QFile::symLinkTarget(descriptors + QLatin1Char('/') + fd) != file)
            continue;
        // The greatest offset wins: descriptors at 0 and 4096 give 4096.
        if (const std::optional<qint64> position = positionOf(fd))
            furthest = std::max(furthest.value_or(0), *position);
    }
    return furthest;
}

} // namespace kaldoria::platform
