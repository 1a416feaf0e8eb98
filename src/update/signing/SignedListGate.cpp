/*
 * Decides whether a downloaded list may be used under signed updates. It hashes the list, reads
 * the stored trust state, fetches the signed manifest, and has SignedListCheck verify them against
 * the trusted keys and the current time. The manifest's files are returned by name only after the
 * new state is written, so no list is accepted without its state kept. Any failure returns a text
 * saying why, and fetchManifest deletes its temporary copy whether or not the read worked.
 */
#include "update/signing/SignedListGate.h"

#include "update/manifest/ServerLayout.h"

#include "update/signing/SignedListCheck.h"
#include "update/signing/TrustState.h"
#include "update/source/SingleFetch.h"

#include "platform/ClientPath.h"
#include "trust/SignedManifest.h"

#include <QDateTime>
#include <QFile>

namespace kaldoria::update {

namespace {

// The manifest format's own limit (its parser reads no more); a longer answer is cut while it
// arrives.
constexpr qint64 kLargestManifest = qint64(32) * 1024 * 1024;

} // namespace

trust::Result<QHash<QString, trust::ManifestFile>> SignedListGate::accept(const QString& listPath) {
    using Accepted = trust::Result<QHash<QString, trust::ManifestFile>>;
    const UpdateInputs& in = m_run.inputs;
    // A launcher whose keys could not be read refuses every list before anything is fetched.
    if (!in.trustFailure.isEmpty())
        return Accepted::failure(in.trustFailure);
    const trust::Result<trust::Sha256Digest> list = trust::Sha256::ofFile(listPath);
    if (!list.ok())
        return Accepted::failure(list.error());
    const QString statePath = in.workFile(QString::fromLatin1(TrustState::kFileName));
    const trust::Result<TrustState> state = TrustState::read(statePath);
    if (!state.ok())
        return Accepted::failure(state.error());
    const trust::Result<QByteArray> manifest = fetchManifest();
    if (!manifest.ok())
        return Accepted::failure(manifest.error());
    trust::Result<SignedListCheck::Accepted> accepted = SignedListCheck::check(
        manifest.value(), list.value(), m_run.inputs.trustedKeys, state.value(), QDateTime::currentSecsSinceEpoch());
    if (!accepted.ok())
        return Accepted::failure(accepted.error());
    // The state the check returns is written before the files are handed back; a failed write
    // refuses the list.
    if (const QString failure = accepted.value().state.write(statePath); !failure.isEmpty())
        return Accepted::failure(QStringLiteral("the signed manifest's state could not be kept: ") + failure);
    m_run.log(QStringLiteral("Signed manifest accepted, serial ") + QString::number(accepted.value().data.serial));
    return accepted.value().data.filesByName();
}

trust::Result<QByteArray> SignedListGate::fetchManifest() {
    const UpdateInputs& in = m_run.inputs;
    const QString name = ServerLayout::signature();
    const QString path = in.workFile(name);
    // Removing any old copy first matters because QFile::copy does not overwrite; otherwise a
    // failed fetch or copy could leave a stale manifest to be read.
    QFile::remove(path);
    if (in.localSource.enabled) {
        // With a local source, the manifest is copied from that folder instead of downloaded.
        if (!QFile::copy(platform::ClientPath::resolve(in.localSource.folder, name), path))
            return trust::Result<QByteArray>::failure(name + QStringLiteral(" is not in the local source folder"));
    } else {
        const download::DownloadFailure failure =
            fetchSingleFile(in.fetchOptions, in.URLMain + name, path, kLargestManifest, m_run.cancel);
        if (failure.kind != download::DownloadFailure::Kind::None)
            return trust::Result<QByteArray>::failure(name + QStringLiteral(": ") +
                                                      m_run.report.downloadFailure(failure));
    }
    QFile file(path);
    QByteArray bytes;
    // The size is checked again on disk because the local copy is not capped while it is made.
    const bool read = file.open(QIODevice::ReadOnly) && file.size() <= kLargestManifest;
    if (read)
        bytes = file.readAll();
    // The temporary file is removed on both outcomes, so only the bytes in memory remain.
    file.remove();
    if (!read)
        return trust::Result<QByteArray>::failure(name + QStringLiteral(" could not be read or is too large"));
    return bytes;
}

} // namespace kaldoria::update
