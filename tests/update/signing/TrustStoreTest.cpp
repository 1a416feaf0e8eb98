/*
 * Tests the two trust files. TrustResource::parse reads one or more PEM public keys joined in one
 * text and refuses the whole text on any flaw. TrustState writes and reads the accepted serial and
 * the next keys. A missing state reads as serial 0 and a damaged one is an error. A link at the
 * state's path is neither read nor written through. Keys come fresh from newSigningKey on every
 * run.
 */
#include "update/signing/TrustResource.h"
#include "update/signing/TrustState.h"

#include "NewSigningKey.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kaldoria;
using kaldoria::update::TrustResource;
using kaldoria::update::TrustState;

namespace {

TEST(TrustResourceTest, ReadsOneOrSeveralJoinedKeysAndRefusesAnythingElse) {
    const trust::TrustedKey a = trust::newSigningKey().publicKey();
    const trust::TrustedKey b = trust::newSigningKey().publicKey();
    const auto two = TrustResource::parse(a.toPem() + "\n" + b.toPem());
    ASSERT_TRUE(two.ok()) << two.error().toStdString();
    EXPECT_EQ(two.value(), (std::vector<trust::TrustedKey>{a, b}));
    EXPECT_TRUE(TrustResource::parse(a.toPem()).ok());

    QByteArray broken = a.toPem();
    // The ternary always writes a different character than the one there, so the key is certainly
    // altered.
    broken[40] = broken[40] == 'A' ? 'B' : 'A';
    // The cases are empty, blank, not PEM, trailing junk, truncated and altered. Each must fail,
    // so a partly good text is never taken.
    for (const QByteArray& bad : {QByteArray(), QByteArray("\n \n"), QByteArray("not a key"), a.toPem() + "junk",
                                  a.toPem().chopped(20), broken}) {
        EXPECT_FALSE(TrustResource::parse(bad).ok()) << bad.toStdString();
    }
}

TEST(TrustStateTest, KeepsSerialAndNextKeysAndRefusesADamagedFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("trust.state"));
    // A missing file is not an error: it stands for nothing accepted yet, with serial 0.
    const auto missing = TrustState::read(path);
    ASSERT_TRUE(missing.ok());
    EXPECT_EQ(missing.value().serial, 0);

    const TrustState state{.serial = 1718000000, .nextKeys = {trust::newSigningKey().publicKey()}};
    // write returns an error text, which is empty on success.
    ASSERT_EQ(state.write(path), QString());
    const auto read = TrustState::read(path);
    ASSERT_TRUE(read.ok()) << read.error().toStdString();
    EXPECT_EQ(read.value().serial, state.serial);
    EXPECT_EQ(read.value().nextKeys, state.nextKeys);

    // A damaged state is refused rather than read as "nothing accepted yet".
    for (const QByteArray& bad :
         {QByteArray(""), QByteArray("kaldoria-trust-state 1\nserial x\n"),
          QByteArray("kaldoria-trust-state 1\nserial 5\nkey AAAA\n"), QByteArray("kaldoria-trust-state 1\nserial 5")}) {
        // Truncate replaces the earlier content. The cases are an empty file, a non-numeric
        // serial, a key line that is no key, and a last line without its newline.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bad);
        file.close();
        EXPECT_FALSE(TrustState::read(path).ok()) << bad.toStdString();
    }
}

// A link at the state's name is neither taken as the state nor written through: the state
// the link points at could come from anywhere, and the file behind it is not the launcher's.
TEST(TrustStateTest, ALinkAtTheStatesNameIsRemovedNeverReadOrWrittenThrough) {
    QTemporaryDir dir;
    const QString outside = dir.filePath(QStringLiteral("outside.state"));
    const TrustState planted{.serial = 99, .nextKeys = {trust::newSigningKey().publicKey()}};
    ASSERT_EQ(planted.write(outside), QString());
    const QString path = dir.filePath(QStringLiteral("trust.state"));

    // The link points at a valid state with serial 99.
    ASSERT_TRUE(QFile::link(outside, path));
    const auto read = TrustState::read(path);
    ASSERT_TRUE(read.ok()) << read.error().toStdString();
    // Serial 0 rather than 99 shows that the link was not followed.
    EXPECT_EQ(read.value().serial, 0);
    EXPECT_TRUE(read.value().nextKeys.empty());

    // The read removed the link, so it is made again. If it somehow survived, the link call fails
    // but isSymLink still holds.
    ASSERT_TRUE(QFile::link(outside, path) || QFileInfo(path).isSymLink());
    ASSERT_EQ(TrustState{.serial = 5}.write(path), QString());
    // write put a regular file in the link's place, and the file the link pointed at still says
    // 99.
    EXPECT_FALSE(QFileInfo(path).isSymLink());
    EXPECT_EQ(TrustState::read(path).value().serial, 5);
    EXPECT_EQ(TrustState::read(outside).value().serial, 99);
}

} // namespace
