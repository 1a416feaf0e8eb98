/*
 * Checks a server folder against its signed manifest as a launcher would see it. run() reads the
 * signature file, parses it and verifies it against the trusted keys, and notes expiry without
 * stopping. checkList() unpacks a copy of the packed list and compares its hash with the signed
 * one. Only a matching list passes its file lines to checkFiles(), which checks each listed file
 * through checkFile() and reports signed files the list lacks. All findings gather in one problem
 * list.
 */
#include "SignedFolderCheck.h"

#include "ChunkIndexCheck.h"
#include "OutputFile.h"

#include "filelist/TFileList.h"
#include "trust/SignedManifest.h"
#include "unpack/PackedFile.h"
#include "update/manifest/ServerLayout.h"
#include "update/manifest/UpdateListSections.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

namespace kaldoria::pack {

using update::ServerLayout;

using trust::Result;
using trust::Sha256;
using trust::Sha256Digest;

namespace {

// Renders Unix seconds as ISO 8601 in UTC, for example 0 becomes "1970-01-01T00:00:00Z".
QString utcText(qint64 seconds) {
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(Qt::ISODate);
}

} // namespace

SignedFolderCheck::Outcome SignedFolderCheck::run(const QString& server, const std::vector<trust::TrustedKey>& keys,
                                                  qint64 nowSeconds) {
    Outcome outcome;
    QString error;
    const std::optional<QByteArray> bytes = readInputFile(QDir(server).filePath(ServerLayout::signature()), error);
    if (!bytes) {
        outcome.problems << error;
        return outcome;
    }
    Result<trust::ParsedManifest> parsed = trust::SignedManifest::parse(*bytes);
    if (!parsed.ok()) {
        outcome.problems << parsed.error();
        return outcome;
    }
    if (const QString reason = trust::SignedManifest::verify(parsed.value(), keys); !reason.isEmpty()) {
        outcome.problems << reason;
        return outcome;
    }
    // outcome.manifest is set only after verification succeeds, so a returned manifest always
    // passed verify.
    outcome.manifest = std::move(parsed).value();
    if (outcome.manifest->data.expiredAt(nowSeconds))
        outcome.problems << QStringLiteral("the manifest expired at %1").arg(utcText(outcome.manifest->data.expires));

    // QTemporaryDir removes its folder when run returns, taking the unpacked list and the
    // extracted files with it.
    const QTemporaryDir work;
    if (!work.isValid()) {
        outcome.problems << QStringLiteral("cannot make a temporary folder: ") + work.errorString();
        return outcome;
    }
    SignedFolderCheck check(server, *outcome.manifest, outcome.problems);
    // Files are checked only against a list whose digest matched the signed one.
    if (const std::optional<QStringList> fileLines = check.checkList(work.path()))
        check.checkFiles(*fileLines, work.path());
    return outcome;
}

std::optional<QStringList> SignedFolderCheck::checkList(const QString& work) {
    // Unpacked from a copy, as a launcher does with what it fetched: unpacking restores the
    // packed list's header in place, and the served file stays as it is.
    const QString packed = QDir(work).filePath(QStringLiteral("$tmp.kdz"));
    const QString list = QDir(work).filePath(ServerLayout::list());
    if (!QFile::copy(QDir(m_server).filePath(ServerLayout::packedList()), packed)) {
        m_problems << QStringLiteral("updater.lst.kdz cannot be read");
        return std::nullopt;
    }
    const unpack::UnpackResult unpacked = unpack::UnpackPackedFile(packed, list);
    if (unpacked.status != unpack::UnpackResult::Status::Unpacked) {
        m_problems << QStringLiteral("updater.lst.kdz does not unpack: ") + unpacked.error;
        return std::nullopt;
    }
    const Result<Sha256Digest> digest = Sha256::ofFile(list);
    if (!digest.ok()) {
        m_problems << digest.error();
        return std::nullopt;
    }
    // The digest is taken of the unpacked list, so it is compared with the signed list bytes and
    // not with the packed file.
    if (digest.value() != m_manifest.data.list) {
        m_problems << QStringLiteral("updater.lst.kdz unpacks to a list other than the signed one");
        return std::nullopt;
    }
    // Only the file lines go on; the required and deletion sections are not checked here.
    return update::UpdateListSections::split(update::UpdateListSections::readLines(list)).fileLines;
}

void SignedFolderCheck::checkFiles(const QStringList& fileLines, const QString& work) {
    filelist::TFileList list(true);
    if (const filelist::Status read = list.LoadFromStrings(fileLines); !read.ok()) {
        m_problems << QStringLiteral("the list is damaged: ") + read.message();
        return;
    }
    // Names from both the list and the manifest go through nameKey, so each side is looked up in
    // the same key form.
    QSet<QString> listed;
    // Every record is checked even after a problem, so one run reports every faulty file.
    for (int i = 0; i < list.Count(); ++i) {
        const filelist::TFileRecord& record = list.GetItemByID(i)->Content;
        listed.insert(trust::ManifestData::nameKey(record.Name));
        checkFile(record, work);
    }
    for (const trust::ManifestFile& file : m_manifest.data.files) {
        if (!listed.contains(trust::ManifestData::nameKey(file.name)))
            m_problems << QStringLiteral("%1: signed but not in the list").arg(file.name);
    }
}

void SignedFolderCheck::checkFile(const filelist::TFileRecord& record, const QString& work) {
    const QString& name = record.Name;
    const auto found = m_signedFiles.constFind(trust::ManifestData::nameKey(name));
    if (found == m_signedFiles.cend()) {
        m_problems << QStringLiteral("%1: listed but not signed").arg(name);
        return;
    }
    // Chunk index problems are added before the archive is hashed, so they are reported even when
    // the archive then fails its check.
    m_problems << ChunkIndexCheck::run(m_server, name, record.Size, *found);
    const QString archive = QDir(m_server).filePath(ServerLayout::archiveOf(name));
    const Result<Sha256Digest> packed = Sha256::ofFile(archive);
    if (!packed.ok()) {
        m_problems << QStringLiteral("%1: %2").arg(name, packed.error());
        return;
    }
    if (packed.value() != found->packed) {
        m_problems << QStringLiteral("%1: the archive on the server is not the signed one").arg(name);
        return;
    }
    // Extracted as a launcher extracts it: the listed file only, and no more bytes than the
    // list gives it.
    const QString folder = QDir(work).filePath(QStringLiteral("extracted"));
    // The folder is cleared before each file, so a file extracted earlier cannot stand in for this
    // one.
    QDir(folder).removeRecursively();
    const QString extracted = QDir(folder).filePath(QFileInfo(ServerLayout::relativePath(name)).fileName());
    const unpack::ExtractOutcome extraction =
        unpack::ExtractListedFile(archive, {.name = name, .target = extracted, .sizeLimit = record.Size});
    if (!extraction.extracted) {
        m_problems << QStringLiteral("%1: the archive does not give the file back: %2").arg(name, extraction.reason);
        return;
    }
    const Result<Sha256Digest> unpacked = Sha256::ofFile(extracted);
    // The archive hash covered only the packed bytes; this check compares the extracted bytes with
    // the signed unpacked digest.
    if (!unpacked.ok())
        m_problems << QStringLiteral("%1: %2").arg(name, unpacked.error());
    else if (unpacked.value() != found->unpacked)
        m_problems << QStringLiteral("%1: the file in the archive is not the signed one").arg(name);
}

} // namespace kaldoria::pack
