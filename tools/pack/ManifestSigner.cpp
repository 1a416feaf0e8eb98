/*
 * Builds the signed manifest of a publication in two steps. prepare() checks the expiry and loads
 * the signing key and the distinct next keys. It also fixes a serial from the clock and from any
 * signature already in the server folder. manifest() then hashes the list text, each listed file's
 * archive and unpacked content, and optionally its chunk index. It serializes all of that with the
 * key. Because every check that can fail runs in prepare(), a caller can stop before writing
 * anything to the server folder.
 */
#include "ManifestSigner.h"

#include "ChunkPublisher.h"
#include "OutputFile.h"

#include "filelist/TFileList.h"
#include "trust/SignedManifest.h"
#include "update/manifest/ServerLayout.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace kaldoria::pack {

using update::ServerLayout;

using trust::Result;

ManifestSigner::ManifestSigner(trust::SigningKey key, qint64 expiryDays, std::vector<trust::TrustedKey> nextKeys,
                               QString server, qint64 serial)
    : m_key(std::move(key)), m_expiryDays(expiryDays), m_nextKeys(std::move(nextKeys)), m_server(std::move(server)),
      m_serial(serial) {}

std::optional<ManifestSigner> ManifestSigner::prepare(const QString& keyPath, qint64 expiryDays,
                                                      const QStringList& nextKeyPaths, const QString& server,
                                                      QString& error) {
    // Rejects values below 1 and above kLongestExpiryDays, so 0 and 3651 fail while the default of
    // 30 passes.
    if (expiryDays < 1 || expiryDays > kLongestExpiryDays) {
        error = QStringLiteral("--expires takes a number of days from 1 to %1").arg(kLongestExpiryDays);
        return std::nullopt;
    }
    Result<trust::SigningKey> key = trust::SigningKey::readPem(keyPath);
    if (!key.ok()) {
        error = key.error();
        return std::nullopt;
    }
    std::vector<trust::TrustedKey> nextKeys;
    for (const QString& path : nextKeyPaths) {
        Result<trust::TrustedKey> next = trust::TrustedKey::readPem(path);
        if (!next.ok()) {
            error = next.error();
            return std::nullopt;
        }
        // Keys are compared by equality, so a second copy of the same key under another path is
        // refused too.
        if (std::find(nextKeys.begin(), nextKeys.end(), next.value()) != nextKeys.end()) {
            error = QStringLiteral("%1: the same next key is given twice").arg(path);
            return std::nullopt;
        }
        nextKeys.push_back(std::move(next).value());
    }

    // The publish time, unless an earlier manifest here has a serial that is not below it.
    qint64 serial = QDateTime::currentSecsSinceEpoch();
    // Example: with the clock at 1000 and a previous serial of 1500, the new serial is 1501; with
    // a previous serial of 900 it stays 1000. The serial thus rises even when the clock goes back
    // or two publications fall in the same second.
    const QString previousPath = QDir(server).filePath(ServerLayout::signature());
    if (QFileInfo::exists(previousPath)) {
        const std::optional<QByteArray> bytes = readInputFile(previousPath, error);
        if (!bytes)
            return std::nullopt;
        const Result<trust::ParsedManifest> previous = trust::SignedManifest::parse(*bytes);
        // An unreadable earlier manifest stops preparation, because a serial that cannot be read
        // cannot be passed.
        if (!previous.ok()) {
            error = QStringLiteral("%1: %2; its serial must be passed, so remove it only if no launcher has seen it")
                        .arg(previousPath, previous.error());
            return std::nullopt;
        }
        serial = std::max(serial, previous.value().data.serial + 1);
    }
    return ManifestSigner(std::move(key).value(), expiryDays, std::move(nextKeys), server, serial);
}

Result<QByteArray> ManifestSigner::manifest(const QByteArray& listText, const filelist::TFileList& list,
                                            const QString& client, bool indexes,
                                            const std::function<QString(const QString&)>& current) const {
    trust::ManifestData data;
    data.serial = m_serial;
    // The expiry counts from the time the manifest is built, not from prepare(). 30 days add
    // 2,592,000 seconds.
    data.expires = QDateTime::currentSecsSinceEpoch() + m_expiryDays * 24 * 60 * 60;
    data.list = trust::Sha256::of(listText);
    data.nextKeys = m_nextKeys;
    for (int i = 0; i < list.Count(); ++i) {
        const QString& name = list.GetItemByID(i)->Content.Name;
        const QString relative = ServerLayout::relativePath(name);
        const Result<trust::Sha256Digest> packed =
            trust::Sha256::ofFile(current(QDir(m_server).filePath(relative + ServerLayout::archiveSuffix())));
        const Result<trust::Sha256Digest> unpacked = trust::Sha256::ofFile(QDir(client).filePath(relative));
        // Only one error is returned. It is the archive's when hashing the archive failed,
        // otherwise the content's.
        if (!packed.ok() || !unpacked.ok())
            return Result<QByteArray>::failure(packed.ok() ? unpacked.error() : packed.error());
        // The index digest stays empty unless `indexes` is set.
        data.files.push_back({name, packed.value(), unpacked.value(), std::nullopt});
        if (indexes) {
            const Result<trust::Sha256Digest> index =
                trust::Sha256::ofFile(current(ChunkPublisher::indexPath(m_server, relative)));
            if (!index.ok())
                return Result<QByteArray>::failure(index.error());
            data.files.back().index = index.value();
        }
    }
    return trust::SignedManifest::serialize(data, m_key);
}

} // namespace kaldoria::pack
