#pragma once

#include "TRAR.h"

#include "trust/Sha256.h"

#include <QCryptographicHash>

#include <optional>

namespace kaldoria::unpack {

// Refuses an extracted file whose MD5 digest string or SHA-256 digest is not the expected
// one, each computed from the bytes as the library writes them. Without an expected digest
// of either kind, that kind is not computed.
class DigestFileCheck final : public TRARFileCheck {
public:
    // `md5` is a digest string as lists write it (hexadecimal, either case); empty for none.
    DigestFileCheck(QString md5, std::optional<trust::Sha256Digest> sha256);

    void begin() override;
    bool data(const char* bytes, std::size_t size) override;
    QString refusal() override;

private:
    const QString m_md5;
    const std::optional<trust::Sha256Digest> m_sha256;
    QCryptographicHash m_md5Hash{QCryptographicHash::Md5};
    trust::Sha256 m_sha256Hash;
};

} // namespace kaldoria::unpack
