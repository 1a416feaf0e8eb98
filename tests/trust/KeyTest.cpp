#include <trust/SigningKey.h>
#include <trust/TrustedKey.h>

#include "NewSigningKey.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <gtest/gtest.h>

using namespace kaldoria::trust;

namespace {

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(KeyTest, SignatureHoldsOnlyForTheSameBytesAndTheSigningKey) {
    const SigningKey key = newSigningKey();
    const SigningKey other = newSigningKey();
    const QByteArray message("serial 5\nlist 00\n");
    const Result<QByteArray> signature = key.sign(message);
    ASSERT_TRUE(signature.ok()) << signature.error().toStdString();
    EXPECT_EQ(signature.value().size(), 64);

    EXPECT_TRUE(key.publicKey().verify(message, signature.value()));
    EXPECT_FALSE(other.publicKey().verify(message, signature.value()));
    QByteArray changed = message;
    changed[7] = '6';
    EXPECT_FALSE(key.publicKey().verify(changed, signature.value()));
    EXPECT_FALSE(key.publicKey().verify(message + '\n', signature.value()));
    QByteArray badSignature = signature.value();
    badSignature[0] = char(badSignature[0] ^ 1);
    EXPECT_FALSE(key.publicKey().verify(message, badSignature));
    EXPECT_FALSE(key.publicKey().verify(message, signature.value().chopped(1)));
    EXPECT_FALSE(key.publicKey().verify(message, {}));
}

TEST(KeyTest, KeysSurviveTheirFilesAndRawForm) {
    QTemporaryDir dir;
    const SigningKey key = newSigningKey();
    const QString privatePath = dir.filePath(QStringLiteral("op.key"));
    const QString publicPath = dir.filePath(QStringLiteral("op.pub"));
    ASSERT_EQ(key.writeNewPem(privatePath), QString());
    ASSERT_EQ(key.publicKey().writePem(publicPath), QString());
    EXPECT_TRUE(readAll(privatePath).startsWith("-----BEGIN PRIVATE KEY-----\n"));
    EXPECT_TRUE(readAll(publicPath).startsWith("-----BEGIN PUBLIC KEY-----\n"));

    const Result<SigningKey> readKey = SigningKey::readPem(privatePath);
    const Result<TrustedKey> readPublic = TrustedKey::readPem(publicPath);
    ASSERT_TRUE(readKey.ok()) << readKey.error().toStdString();
    ASSERT_TRUE(readPublic.ok()) << readPublic.error().toStdString();
    EXPECT_EQ(readPublic.value(), key.publicKey());
    const Result<QByteArray> signature = readKey.value().sign("message");
    ASSERT_TRUE(signature.ok());
    EXPECT_TRUE(readPublic.value().verify("message", signature.value()));

    const Result<TrustedKey> fromRaw = TrustedKey::fromRaw(key.publicKey().raw());
    ASSERT_TRUE(fromRaw.ok());
    EXPECT_EQ(fromRaw.value(), key.publicKey());
    EXPECT_FALSE(TrustedKey::fromRaw(key.publicKey().raw().chopped(1)).ok());
}

TEST(KeyTest, PrivateKeyFileIsOwnerOnlyAndNeverOverwritten) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("op.key"));
    ASSERT_EQ(newSigningKey().writeNewPem(path), QString());
    EXPECT_EQ(QFileInfo(path).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray first = readAll(path);

    const QString reason = newSigningKey().writeNewPem(path);
    EXPECT_TRUE(reason.contains(QStringLiteral("exists"))) << reason.toStdString();
    EXPECT_EQ(readAll(path), first);

    // A link planted where the key is to go is not followed.
    const QString link = dir.filePath(QStringLiteral("planted.key"));
    const QString target = dir.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QFile::link(target, link));
    EXPECT_FALSE(newSigningKey().writeNewPem(link).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(target));
}

TEST(KeyTest, OnlyEd25519KeysOfTheRightKindAreRead) {
    const SigningKey key = newSigningKey();
    QTemporaryDir dir;
    ASSERT_EQ(key.writeNewPem(dir.filePath(QStringLiteral("op.key"))), QString());
    const QByteArray privatePem = readAll(dir.filePath(QStringLiteral("op.key")));
    const QByteArray publicPem = key.publicKey().toPem();

    // An elliptic-curve key of another kind, in both forms.
    EVP_PKEY* ec = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
    ASSERT_NE(ec, nullptr);
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, ec, nullptr, nullptr, 0, nullptr, nullptr);
    PEM_write_bio_PUBKEY(bio, ec);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    const QByteArray ecBoth(data, qsizetype(size));
    BIO_free(bio);
    EVP_PKEY_free(ec);

    EXPECT_FALSE(TrustedKey::fromPem(privatePem).ok());
    EXPECT_FALSE(SigningKey::fromPem(publicPem).ok());
    EXPECT_FALSE(TrustedKey::fromPem(ecBoth.mid(ecBoth.indexOf("-----BEGIN PUBLIC KEY"))).ok());
    EXPECT_FALSE(SigningKey::fromPem(ecBoth).ok());
    EXPECT_FALSE(TrustedKey::fromPem("").ok());
    EXPECT_FALSE(TrustedKey::fromPem(publicPem.left(60)).ok());
    EXPECT_FALSE(TrustedKey::readPem(dir.filePath(QStringLiteral("missing.pub"))).ok());
}

} // namespace
