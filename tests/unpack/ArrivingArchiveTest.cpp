#include "Rar5Writer.h"
#include "UnpackFixture.h"

#include <platform/RandomAccessFile.h>
#include <unpack/ArchiveStart.h>
#include <unpack/PackedFile.h>

#include <QCryptographicHash>
#include <QFile>

#include <memory>
#include <optional>

using namespace kaldoria::unpack;

namespace {

// An archive that arrives only as far as the extraction asks: each wait copies the bytes asked
// for from the whole archive into the arriving file, which already has its full length (zeros
// beyond what arrived), written at given offsets as a download writes it. A read past what was
// asked for finds zeros, and the file's checksum fails.
class OnDemandArchive final : public ArrivingArchive {
public:
    OnDemandArchive(const QString& whole, const QString& arriving)
        : m_whole(whole), m_arriving(kaldoria::platform::RandomAccessFile::create(arriving)) {
        m_whole.open(QIODevice::ReadOnly);
        m_arriving->reserve(m_whole.size());
    }

    bool waitFor(qint64 bytes) override {
        ++waits;
        if (waits > waitsBeforeRestart)
            return false;
        const qint64 end = std::min(bytes, m_whole.size());
        if (end > m_arrived) {
            m_whole.seek(m_arrived);
            const QByteArray bytes = m_whole.read(end - m_arrived);
            m_arriving->writeAt(m_arrived, bytes.constData(), bytes.size());
            m_arrived = end;
        }
        if (!arrivedBeforeItWasWhole && m_extracting)
            arrivedBeforeItWasWhole = m_arrived;
        m_extracting = true;
        return true;
    }

    bool arrivedWhole() override {
        waitFor(m_whole.size());
        return asListed;
    }

    bool asListed = true;
    int waitsBeforeRestart = 1 << 30;
    int waits = 0;
    // How much of the archive had arrived when the library first wrote bytes.
    std::optional<qint64> arrivedBeforeItWasWhole;

private:
    QFile m_whole;
    std::unique_ptr<kaldoria::platform::RandomAccessFile> m_arriving;
    qint64 m_arrived = 0;
    bool m_extracting = false;
};

class ArrivingArchiveTest : public UnpackFixture {
protected:
    static void SetUpTestSuite() {
        // Stored, so that every byte of the archive is read in turn: four look-aheads long.
        content = new QByteArray(patternBytes(4 * kLookAhead, 7));
        Rar5Writer writer;
        writer.addFile(QStringLiteral("big.dat"), *content);
        archive = new QByteArray(writer.archive());
    }
    static void TearDownTestSuite() {
        delete content;
        delete archive;
    }

    void SetUp() override {
        writeFile(QStringLiteral("whole.kdz"), *archive);
        writeFile(QStringLiteral("client/big.dat"), "old");
    }

    ExtractOutcome extract(OnDemandArchive& arriving) const {
        return ExtractListedFile(
            path(QStringLiteral("arriving.kdz")),
            {.name = QStringLiteral("\\big.dat"),
             .target = path(QStringLiteral("client/big.dat")),
             .md5 = QString::fromLatin1(QCryptographicHash::hash(*content, QCryptographicHash::Md5).toHex()),
             .arriving = &arriving,
             .lookAhead = kLookAhead});
    }

    // Two of the library's reads.
    static constexpr qint64 kLookAhead = qint64(8) * 1024 * 1024;

    static QByteArray* content;
    static QByteArray* archive;
};

QByteArray* ArrivingArchiveTest::content = nullptr;
QByteArray* ArrivingArchiveTest::archive = nullptr;

// The file is extracted while the archive arrives, reading only bytes that are there, and put
// in place once the whole archive is.
TEST_F(ArrivingArchiveTest, ExtractsWhileArrivingAndReadsOnlyWhatArrived) {
    OnDemandArchive arriving(path(QStringLiteral("whole.kdz")), path(QStringLiteral("arriving.kdz")));
    const ExtractOutcome outcome = extract(arriving);

    ASSERT_TRUE(outcome.extracted) << outcome.reason.toStdString();
    EXPECT_TRUE(readFile(QStringLiteral("client/big.dat")) == *content);
    ASSERT_TRUE(arriving.arrivedBeforeItWasWhole);
    EXPECT_LT(*arriving.arrivedBeforeItWasWhole, archive->size() / 2);
    EXPECT_EQ(tree(QStringLiteral("client")), strings({"big.dat"}));
}

// Whatever ends the extraction on the way (the archive differs from the list once whole, its
// download starts again, the extracted bytes are not the listed ones), the old file stays and
// no temporary file is left.
TEST_F(ArrivingArchiveTest, AnArchiveThatEndsWrongLeavesTheOldFileAndNoTemporaryFile) {
    const struct {
        const char* what;
        bool asListed;
        int waitsBeforeRestart;
        qint64 flippedByte; // of the arriving archive's data, -1 for none
    } cases[] = {
        {"differs from the list once whole", false, 1 << 30, -1},
        {"starts again from nothing", true, 3, -1},
        {"holds other bytes", true, 1 << 30, 2 * kLookAhead},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray served = *archive;
        if (c.flippedByte >= 0)
            served[c.flippedByte] = char(served[c.flippedByte] ^ 0x5A);
        writeFile(QStringLiteral("whole.kdz"), served);
        OnDemandArchive arriving(path(QStringLiteral("whole.kdz")), path(QStringLiteral("arriving.kdz")));
        arriving.asListed = c.asListed;
        arriving.waitsBeforeRestart = c.waitsBeforeRestart;

        const ExtractOutcome outcome = extract(arriving);
        EXPECT_FALSE(outcome.extracted);
        EXPECT_EQ(readFile(QStringLiteral("client/big.dat")), QByteArray("old"));
        EXPECT_EQ(tree(QStringLiteral("client")), strings({"big.dat"}));
    }
}

// An archive whose extraction also reads its end (a quick-open record) is not read while it
// arrives: nothing is written and the caller extracts it once it is whole.
TEST_F(ArrivingArchiveTest, AnArchiveReadFromItsEndIsLeftUntilItIsWhole) {
    writeFile(QStringLiteral("big.dat"), "small file");
    ASSERT_TRUE(rar(QStringLiteral("whole.kdz"), {QStringLiteral("big.dat")}, {QStringLiteral("-qo+")}));
    OnDemandArchive arriving(path(QStringLiteral("whole.kdz")), path(QStringLiteral("arriving.kdz")));

    const ExtractOutcome outcome = extract(arriving);
    EXPECT_FALSE(outcome.extracted);
    EXPECT_TRUE(outcome.reason.contains(QStringLiteral("once it is whole"))) << outcome.reason.toStdString();
    EXPECT_EQ(readFile(QStringLiteral("client/big.dat")), QByteArray("old"));
    EXPECT_EQ(tree(QStringLiteral("client")), strings({"big.dat"}));
}

TEST(ArchiveStartTest, OnlyARar5ArchiveWithoutExtraAreaIsReadFromItsStartOnly) {
    const QByteArray rar5 = QByteArrayLiteral("Rar!\x1A\x07\x01\x00");
    const QByteArray crc(4, '\x11');
    const struct {
        const char* what;
        QByteArray start;
        bool fromStartOnly;
    } cases[] = {
        {"main header without extra area", rar5 + crc + QByteArrayLiteral("\x03\x01\x04\x00"), true},
        {"main header with extra area (locator)", rar5 + crc + QByteArrayLiteral("\x0D\x01\x05\x09\x00"), false},
        {"encryption header first", rar5 + crc + QByteArrayLiteral("\x03\x04\x00\x00"), false},
        {"cut inside the header", rar5 + crc + QByteArrayLiteral("\x83"), false},
        {"RAR 4", QByteArrayLiteral("Rar!\x1A\x07\x00\xCF\x90\x73\x00\x00\x0D\x00"), false},
        {"self-extracting", QByteArrayLiteral("MZ") + rar5, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ArchiveStart::readsFromItsStartOnly(c.start), c.fromStartOnly);
    }
}

} // namespace
