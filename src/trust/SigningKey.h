#pragma once

#include "trust/Result.h"
#include "trust/TrustedKey.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>

typedef struct evp_pkey_st EVP_PKEY;

namespace kaldoria::trust {

// An operator's Ed25519 private key: it signs manifests and never leaves the operator's
// machine. Its file form is PEM (PKCS#8, "-----BEGIN PRIVATE KEY-----"), unencrypted and
// readable by its owner only.
class SigningKey {
public:
    // A new random key.
    static Result<SigningKey> generate();
    // The key in PEM text; the reason when the text holds no Ed25519 private key.
    static Result<SigningKey> fromPem(QByteArrayView pem);
    // The key in the PEM file at `path`.
    static Result<SigningKey> readPem(const QString& path);

    // Writes the key as PEM to a new file at `path` with permissions 0600. Refuses when
    // anything exists at `path` already, so that a key is never overwritten by another. The
    // reason on failure (no file is left behind), else empty.
    QString writeNewPem(const QString& path) const;

    // The matching public key.
    TrustedKey publicKey() const;

    // The 64-byte Ed25519 signature of `message`.
    Result<QByteArray> sign(QByteArrayView message) const;

private:
    explicit SigningKey(std::shared_ptr<EVP_PKEY> key) : m_key(std::move(key)) {}

    std::shared_ptr<EVP_PKEY> m_key;
};

} // namespace kaldoria::trust
