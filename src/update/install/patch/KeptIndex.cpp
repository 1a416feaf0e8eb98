/*
 * Keeps each client file's checked chunk index in the work folder's indexes folder, named by a
 * SHA-256 of the file's name key and stamped with the file's modification time. An index is read
 * back only while it is a regular file outside a linked folder, its time matches the file's to the
 * nanosecond and its parsed size equals the file's. Any other kept index is removed when read, and
 * removeUnlisted prunes those of files the list no longer names.
 */
#include "update/install/patch/KeptIndex.h"

#include "platform/FileSync.h"
#include "platform/PlantedLinks.h"
#include "trust/ManifestData.h"
#include "trust/Sha256.h"
#include "unpack/ExtractionTemporary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <fcntl.h>
#include <sys/stat.h>

namespace kaldoria::update {

namespace {

constexpr char kFolder[] = "indexes";

// The file at `path` itself: a link there is no kept index.
std::optional<struct stat> statOf(const QString& path) {
    // lstat rather than stat, so a symbolic link at the path is refused instead of followed.
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return st;
}

QString folderOf(const QString& workFolder) {
    return workFolder + QLatin1Char('/') + QLatin1String(kFolder);
}

// A link in place of the folder is never listed, read or written through.
bool isLinkedFolder(const QString& keptPath) {
    // Looks only at the folder that directly holds the kept index.
    return QFileInfo(QFileInfo(keptPath).path()).isSymLink();
}

bool sameTime(const struct stat& a, const struct stat& b) {
    return a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

} // namespace

QString KeptIndex::pathFor(const QString& workFolder, const QString& listName) {
    const QByteArray key = trust::ManifestData::nameKey(listName).toUtf8();
    return folderOf(workFolder) + QLatin1Char('/') + trust::toHex(trust::Sha256::of(key)) +
           QLatin1String(chunks::ChunkIndex::kSuffix);
}

void KeptIndex::removeUnlisted(const QString& workFolder, const QStringList& listNames) {
    const QString path = folderOf(workFolder);
    // A link planted in the folder's place goes; what it points at is none of the launcher's.
    if (QFileInfo(path).isSymLink()) {
        platform::PlantedLinks::removeLink(path);
        return;
    }
    const QDir folder(path);
    if (!folder.exists())
        return;
    QSet<QString> listed;
    for (const QString& name : listNames)
        listed.insert(QFileInfo(pathFor(workFolder, name)).fileName());
    for (const QString& kept : folder.entryList(QDir::Files | QDir::Hidden)) {
        // Any file in the folder whose name no listed file maps to is removed.
        if (!listed.contains(kept))
            QFile::remove(folder.filePath(kept));
    }
}

std::optional<chunks::ChunkIndex> KeptIndex::read(const QString& keptPath, const QString& file) {
    const std::optional<struct stat> kept = statOf(keptPath);
    if (!kept || isLinkedFolder(keptPath))
        return std::nullopt;
    const std::optional<struct stat> described = statOf(file);
    std::optional<chunks::ChunkIndex> index;
    // The size cap bounds readAll, and an index larger than the cap is treated as stale.
    if (described && sameTime(*kept, *described) && kept->st_size <= chunks::ChunkIndex::kMaxTextSize) {
        QFile text(keptPath);
        if (text.open(QIODevice::ReadOnly)) {
            trust::Result<chunks::ChunkIndex> parsed = chunks::ChunkIndex::parse(text.readAll());
            // A file rewritten to another size while keeping the same time is still caught here.
            if (parsed.ok() && parsed.value().fileSize() == described->st_size)
                index = std::move(parsed).value();
        }
    }
    // Every rejection deletes the kept index, so a stale one is read at most once.
    if (!index)
        QFile::remove(keptPath);
    return index;
}

bool KeptIndex::keep(const QByteArray& indexText, const QString& keptPath, const QString& file) {
    const std::optional<struct stat> described = statOf(file);
    if (!described || !platform::PlantedLinks::makeRealFolder(QFileInfo(keptPath).path()))
        return false;
    const QString temporary = unpack::ExtractionTemporary::nameBeside(keptPath);
    QFile out(temporary);
    bool written = out.open(QIODevice::WriteOnly) && out.write(indexText) == indexText.size() && out.flush();
    // Both the access and the modification time take the file's modification time, and read
    // compares only the modification time.
    const struct timespec times[2] = {described->st_mtim, described->st_mtim};
    written = written && ::futimens(out.handle(), times) == 0;
    out.close();
    // An empty message from replaceFile means the temporary now stands at keptPath with its times
    // already set.
    if (written && platform::replaceFile(temporary, keptPath).isEmpty())
        return true;
    QFile::remove(temporary);
    return false;
}

} // namespace kaldoria::update
