/*
 * Gets the update list for one run. The packed list is copied from a local source folder or
 * downloaded with a size cap, unpacked into the list file in the main folder, read into a Manifest
 * and, for signed updates, checked by the signature gate. The packed file is deleted right after
 * unpacking, and every later failure also deletes the list, so a failed fetch leaves no list
 * behind. Progress and status go to the run's view, and disk shortage and download failures go to
 * its report.
 */
#include "update/ManifestFetch.h"

#include "update/manifest/ServerLayout.h"
#include "update/signing/SignedListGate.h"
#include "update/source/SingleFetch.h"

#include "filelist/TMD5.h"
#include "platform/ClientPath.h"
#include "unpack/PackedFile.h"

#include <QFile>

namespace kaldoria::update {

namespace {
using Fetched = trust::Result<Manifest>;
} // namespace

trust::Result<Manifest> ManifestFetch::fetch() {
    const UpdateInputs& in = m_run.inputs;
    const QString packed = in.workFile(QStringLiteral("$tmp.kdz"));
    const QString list = in.mainPath + QLatin1Char('/') + ServerLayout::list();
    // Nothing left from an earlier run or server may be taken for this one's list.
    QFile::remove(packed);
    QFile::remove(list);
    if (const QString failure = fetchPacked(packed); !failure.isEmpty())
        return Fetched::failure(failure);
    m_run.view.setStatusText(m_run.text(startup::TextEntry::UnpackingPrefix) + ServerLayout::list());
    const unpack::UnpackResult result = unpack::UnpackPackedFile(packed, list);
    QFile::remove(packed);
    if (result.status != unpack::UnpackResult::Status::Unpacked) {
        QFile::remove(list);
        if (result.diskShortage)
            m_run.report.reportDiskFull(*result.diskShortage);
        return Fetched::failure(QStringLiteral("the packed list could not be unpacked: ") + result.error);
    }
    // The list is read once, here, and used only when it reads to its end: the files after
    // damage would silently count as unlisted.
    Manifest manifest;
    manifest.sections = UpdateListSections::split(UpdateListSections::readLines(list));
    // The list's MD5 is kept as raw bytes, decoded from the hexadecimal digest.
    manifest.listMd5 = QByteArray::fromHex(filelist::GetFileMD5(list).digest.toLatin1());
    manifest.files = std::make_unique<filelist::TFileList>(true);
    manifest.files->setCancelToken(m_run.cancel);
    // Only the file section is parsed into the file list; the other sections stay as the split
    // lines.
    const filelist::Status readable = manifest.files->LoadFromStrings(manifest.sections.fileLines);
    if (!readable.ok()) {
        QFile::remove(list);
        return Fetched::failure(QStringLiteral("the list is damaged: ") + readable.message());
    }
    if (in.signedUpdates()) {
        trust::Result<QHash<QString, trust::ManifestFile>> accepted = SignedListGate(m_run).accept(list);
        if (!accepted.ok()) {
            QFile::remove(list);
            return Fetched::failure(accepted.error());
        }
        // For signed updates, the accepted per-file records are kept alongside the parsed list.
        manifest.signedFiles = std::move(accepted).value();
    }
    return manifest;
}

QString ManifestFetch::fetchPacked(const QString& packed) {
    const UpdateInputs& in = m_run.inputs;
    if (in.localSource.enabled) {
        // QFile::copy refuses an existing destination, which the removal at the start of fetch
        // rules out.
        if (!QFile::copy(platform::ClientPath::resolve(in.localSource.folder, ServerLayout::packedList()), packed))
            return ServerLayout::packedList() + QStringLiteral(" is not in the local source folder");
        return {};
    }
    const download::DownloadFailure failure = fetchSingleFile(
        in.fetchOptions, in.URLMain + ServerLayout::packedList(), packed, unpack::kLargestPackedList, m_run.cancel,
        [this](qint64 received, qint64 length) { m_run.view.setFileProgress(received, length); });
    // Cancellation is checked before the failure kind, so a cancelled download reads as
    // "cancelled" whatever failure it also produced.
    if (m_run.cancel.isCancelled())
        return QStringLiteral("cancelled");
    if (failure.kind != download::DownloadFailure::Kind::None) {
        QFile::remove(packed);
        return m_run.report.downloadFailure(failure);
    }
    return {};
}

} // namespace kaldoria::update
