#include "update/install/TSingleFileUpdate.h"
#include "update/install/PartialDownloads.h"
#include "update/install/patch/KeptIndex.h"
#include "update/manifest/ServerLayout.h"

#include "platform/ClientPath.h"
#include "platform/PlantedLinks.h"

#include "chunks/ChunkIndex.h"
#include "chunks/ChunkStore.h"
#include "download/ResumeRecord.h"
#include "filelist/TMD5.h"
#include "net/PathSegments.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kaldoria::update {

namespace {

// A digest field of the list, or nothing when the list leaves it empty or gives the zero
// digest, which stands for "none".
QString givenDigest(const QString& field) {
    return field == filelist::ZeroDigest() ? QString() : field;
}

} // namespace

QString TSingleFileUpdate::packedAddress(const QString& urlMain, const QString& name, const QString& archiveMd5) {
    // The base address is used as configured; only the file's own name is encoded.
    return urlMain + net::encodePathSegments(ServerLayout::archiveOf(name)) + contentQuery(archiveMd5);
}

QString TSingleFileUpdate::contentQuery(const QString& md5) {
    return md5.isEmpty() ? QString() : QStringLiteral("?md5=") + md5.toLower();
}

TSingleFileUpdate::Prepared TSingleFileUpdate::prepare(const filelist::TFileRecord& record) {
    if (!platform::ClientPath::isConfined(record.Name)) {
        m_run.log(QStringLiteral("Refused name outside the client folder: ") + record.Name);
        return {.refusal = QStringLiteral("name outside the client folder")};
    }
    InstallTask task;
    if (m_signedFiles) {
        const auto signedFile = m_signedFiles->constFind(trust::ManifestData::nameKey(record.Name));
        if (signedFile == m_signedFiles->cend())
            return {.refusal = QStringLiteral("the signed manifest does not name this file")};
        task.signedFile = *signedFile;
    }
    task.record = record;
    task.placedPath = m_in.clientPath(record.Name);
    task.folder = QFileInfo(task.placedPath).path();
    // Only the launcher's own path is the launcher: a file of the same name in a sub-folder is
    // an ordinary client file.
    task.ownFile = QFileInfo(task.placedPath)
                       .absoluteFilePath()
                       .compare(QFileInfo(m_in.ownProgramPath).absoluteFilePath(), Qt::CaseInsensitive) == 0;
    if (task.ownFile && m_in.restarted) {
        return {.refusal = QStringLiteral("the launcher was replaced once in this run and does not match the list; it "
                                          "is not replaced again")};
    }
    // A linked folder in the way is replaced by a real one: nothing is written through a link.
    platform::PlantedLinks::removeLinkedFolders(m_in.mainPath, task.placedPath);
    QDir().mkpath(task.folder);

    // A local copy spelled in another case than the list names it would stay beside the new
    // file: the new file takes its place under the list's spelling. The program file keeps the
    // name it runs under.
    const QString listedName = QFileInfo(QString(record.Name).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
    if (!task.ownFile && QFileInfo(task.placedPath).fileName() != listedName && QFileInfo(task.placedPath).isFile()) {
        task.formerPath = task.placedPath;
        task.placedPath = task.folder + QLatin1Char('/') + listedName;
    }

    // The running program file stays in place until the new one is renamed over it, so that a
    // crash at any moment leaves a program to start; its copy ".bak" marks the self-update.
    if (task.ownFile) {
        QFile::remove(task.placedPath + QStringLiteral(".bak"));
        QFile::copy(task.placedPath, task.placedPath + QStringLiteral(".bak"));
    }

    task.packedPath = PartialDownloads::packedPath(m_in.tmpPath, record.Name);
    task.expectedMd5 = givenDigest(record.HashPacked);
    task.expectedFileMd5 = givenDigest(record.Hash);
    if (m_in.localSource.enabled)
        task.localCopy = platform::ClientPath::resolve(m_in.localSource.folder, ServerLayout::archiveOf(record.Name));
    else
        task.address = packedAddress(m_in.URLMain, record.Name, task.expectedMd5);
    if (!m_in.localSource.enabled) {
        for (const QString& mirror : m_in.mirrors)
            task.mirrorAddresses.append(packedAddress(mirror, record.Name, task.expectedMd5));
    }
    // The launcher's own program always comes in its archive; a signed file only through an
    // index the manifest vouches for.
    if (!m_in.localSource.enabled && !task.ownFile && (!task.signedFile || task.signedFile->index)) {
        // An index describes the file's content: it is asked for under the file's digest.
        task.indexAddress = m_in.URLMain + net::encodePathSegments(ServerLayout::indexOf(record.Name)) +
                            contentQuery(task.expectedFileMd5);
        for (const QString& server : QStringList{m_in.URLMain} + m_in.mirrors)
            task.chunkStores.append(server + ServerLayout::chunkStore() + QLatin1Char('/'));
        task.keptIndexPath = KeptIndex::pathFor(m_in.tmpPath, record.Name);
    }
    return {.task = std::move(task)};
}

void TSingleFileUpdate::abandon(const InstallTask& task) {
    if (!QFileInfo::exists(download::ResumeRecord::controlPath(task.packedPath)))
        QFile::remove(task.packedPath);
    if (task.ownFile) {
        // The old program file is still in place; no restart happens.
        QFile::remove(task.placedPath + QStringLiteral(".bak"));
    }
}

} // namespace kaldoria::update
