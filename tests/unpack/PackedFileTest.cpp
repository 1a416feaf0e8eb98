/*
 * Tests UnpackPackedFile, which turns a bzip2 file whose first five bytes may have been
 * overwritten back into list text, and ExtractListedFile, which takes one listed entry out of a
 * RAR archive and puts it at a target path. Every failing case must leave the old target in place,
 * leave no temporary file and, where it is checked, give a specific reason. ExtractListedFileTest
 * makes the client folder the current folder for each test and restores the previous one
 * afterwards, so relative targets land inside client.
 */
#include "Rar5Writer.h"
#include "UnpackFixture.h"

#include <unpack/PackedFile.h>

#include <QCryptographicHash>
#include <QDir>
#include <QProcess>

using namespace kaldoria::unpack;

namespace {

// `data` compressed by the bzip2 program at block size 1 to 9.
QByteArray bzip2(const QByteArray& data, int blockSize) {
    QProcess process;
    // -c writes the compressed stream to standard output instead of a file.
    process.start(QStringLiteral("bzip2"), {QStringLiteral("-c"), QStringLiteral("-%1").arg(blockSize)});
    process.write(data);
    process.closeWriteChannel();
    // EXPECT and not ASSERT, since gtest's ASSERT macros can only be used in functions returning
    // void. The wait has no timeout.
    EXPECT_TRUE(process.waitForFinished(-1));
    return process.readAllStandardOutput();
}

// A file list of `lines` lines in the list text format.
QByteArray listText(int lines) {
    QByteArray text;
    for (int i = 0; i < lines; ++i)
        text += QByteArray::number(i * 7919, 16).rightJustified(32, '0').toUpper() + "|\\data\\file" +
                QByteArray::number(i) + ".dat|" + QByteArray::number(i * 13) + "|40E59DD000000000|" +
                QByteArray(32, '0') + "\r\n";
    // Each line is a 32-digit upper-case hex field, a backslash path, a size, a fixed field and 32
    // zeros, ended by CRLF. For example, i = 1 gives …1EEF (7919 in hex), "\data\file1.dat" and
    // size 13.
    return text;
}

class PackedFileTest : public UnpackFixture {};

TEST_F(PackedFileTest, RestoresTheHeaderAndUnpacksEveryBlockSize) {
    // Each line is about 108 bytes, so 5000 lines come to about 540 KB. That is well over the 100
    // 000-byte block bzip2 uses at -1.
    const QByteArray list = listText(5000); // several blocks at block size 1
    // Five zero bytes, other text and arbitrary bytes each overwrite the five header bytes in
    // turn.
    const QByteArray replacements[] = {QByteArray(5, '\0'), QByteArray("KDZ!!"), QByteArray("\xFF\xFE\x01\x02\x03", 5)};
    for (const int blockSize : {1, 9}) {
        const QByteArray compressed = bzip2(list, blockSize);
        // "BZh", the block-size digit, then the first byte of the first block's magic: these are
        // the five bytes the replacements overwrite.
        ASSERT_TRUE(compressed.startsWith("BZh" + QByteArray::number(blockSize) + "1"));
        for (const QByteArray& replacement : replacements) {
            SCOPED_TRACE(blockSize);
            writeFile(QStringLiteral("$tmp.kdz"), replacement + compressed.mid(5));
            const UnpackResult result =
                UnpackPackedFile(path(QStringLiteral("$tmp.kdz")), path(QStringLiteral("updater.lst")));
            EXPECT_EQ(result.status, UnpackResult::Status::Unpacked) << result.error.toStdString();
            EXPECT_TRUE(readFile(QStringLiteral("updater.lst")) == list);
            // The packed file is rewritten with "BZh91" for both block sizes, and the list still
            // unpacks at block size 1.
            EXPECT_TRUE(readFile(QStringLiteral("$tmp.kdz")) == "BZh91" + compressed.mid(5));
        }
    }
}

TEST_F(PackedFileTest, MissingPackedListLeavesTheTargetAlone) {
    writeFile(QStringLiteral("updater.lst"), "old list");
    const UnpackResult result = UnpackPackedFile(path(QStringLiteral("$tmp.kdz")), path(QStringLiteral("updater.lst")));
    EXPECT_EQ(result.status, UnpackResult::Status::PackedFileMissing);
    EXPECT_EQ(readFile(QStringLiteral("updater.lst")), QByteArray("old list"));
    // A missing packed file creates nothing beside the target.
    EXPECT_EQ(tree(), strings({"updater.lst"}));
}

TEST_F(PackedFileTest, DamagedPackedListFailsWithoutTouchingTheTarget) {
    const QByteArray compressed = bzip2(listText(2000), 9);
    QByteArray flipped = compressed;
    // The middle byte of the stream is flipped with XOR.
    flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x55);
    // Zeros compress to a small file, but they unpack to one byte more than kPackedListLimit.
    const QByteArray bomb = bzip2(QByteArray(kPackedListLimit + 1, '\0'), 9);
    const struct {
        const char* what;
        QByteArray packed;
    } cases[] = {
        {"truncated", compressed.left(compressed.size() / 2)},
        {"flipped byte", flipped},
        {"not bzip2", patternBytes(4000)},
        {"shorter than the header", QByteArray("abc")},
        {"empty", QByteArray()},
        {"over the size limit", bomb},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(QStringLiteral("updater.lst"), "old list");
        writeFile(QStringLiteral("$tmp.kdz"), c.packed);
        const UnpackResult result =
            UnpackPackedFile(path(QStringLiteral("$tmp.kdz")), path(QStringLiteral("updater.lst")));
        EXPECT_EQ(result.status, UnpackResult::Status::Failed);
        EXPECT_FALSE(result.error.isEmpty());
        EXPECT_EQ(readFile(QStringLiteral("updater.lst")), QByteArray("old list"));
        // Only the packed file and the old target remain after each failure.
        EXPECT_EQ(tree(), strings({"$tmp.kdz", "updater.lst"})); // no temporary file left behind
    }
}

// ExtractListedFile writes where it is told; relative targets are taken from the current
// folder, as the launcher's are.
class ExtractListedFileTest : public UnpackFixture {
protected:
    void SetUp() override {
        previous = QDir::currentPath();
        // Relative targets in the tests below resolve against this folder.
        QDir::setCurrent(path(QStringLiteral("client")));
    }
    void TearDown() override { QDir::setCurrent(previous); }
    // An empty client folder, which is the current folder again.
    void freshClient() const {
        QDir(path(QStringLiteral("client"))).removeRecursively();
        QDir().mkpath(path(QStringLiteral("client")));
        // The folder that was current has just been removed, so the new one is made current again.
        QDir::setCurrent(path(QStringLiteral("client")));
    }

    QString previous;
    // Member initialisers run when the fixture is built, before SetUp, so the client folder exists
    // when SetUp enters it.
    bool made = QDir().mkpath(path(QStringLiteral("client")));
};

// Only the entry stored under the list name's last component or under its whole path, in any
// case, is written, and to the listed place; other entries (another client file, a program)
// are skipped. An archive without such an entry gives nothing.
TEST_F(ExtractListedFileTest, OnlyTheListedEntryIsWrittenToTheListedPlace) {
    const struct {
        const char* stored;
        Rar5Writer::Host host;
        bool taken;
    } cases[] = {
        {"file.dat", Rar5Writer::Host::Unix, true},        {"FILE.DAT", Rar5Writer::Host::Unix, true},
        {"system/File.dat", Rar5Writer::Host::Unix, true}, {"SYSTEM/file.dat", Rar5Writer::Host::Windows, true},
        {"other/file.dat", Rar5Writer::Host::Unix, false}, {"file.dat.bak", Rar5Writer::Host::Unix, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        freshClient();
        writeFile(QStringLiteral("client/b.dat"), "current b");
        writeFile(QStringLiteral("client/system/File.dat"), "old");
        Rar5Writer archive;
        archive.addFile(QStringLiteral("b.dat"), "server b");
        archive.addFile(QStringLiteral("Kaldoria"), "#!/bin/sh\n");
        archive.addFolder(QStringLiteral("system"));
        // The other entries (another client file, a program, a folder) must be skipped whichever
        // entry is taken.
        archive.addFile(QString::fromLatin1(c.stored), "new", c.host);
        ASSERT_TRUE(archive.save(path(QStringLiteral("a.kdz"))));

        const ExtractOutcome outcome =
            ExtractListedFile(path(QStringLiteral("a.kdz")), {.name = QStringLiteral("\\system\\file.dat"),
                                                              .target = QStringLiteral("system/File.dat")});
        EXPECT_EQ(outcome.extracted, c.taken) << outcome.reason.toStdString();
        EXPECT_EQ(readFile(QStringLiteral("client/system/File.dat")), QByteArray(c.taken ? "new" : "old"));
        EXPECT_EQ(readFile(QStringLiteral("client/b.dat")), QByteArray("current b"));
        // The tree is the same whether or not the entry was taken; nothing else is written.
        EXPECT_EQ(tree(QStringLiteral("client")), strings({"b.dat", "system", "system/File.dat"}));
        if (!c.taken) {
            EXPECT_EQ(outcome.reason, QStringLiteral("the archive does not hold the file"));
        }
    }
}

// A folder that does not exist yet is made; an archive made the way publishers make it gives
// its file back.
TEST_F(ExtractListedFileTest, MakesTheTargetFolder) {
    writeFile(QStringLiteral("src/file.dat"), "file content");
    ASSERT_TRUE(
        rar(QStringLiteral("$tmp.kdz"), {QStringLiteral("file.dat")}, {QStringLiteral("-ep")}, QStringLiteral("src")));
    // Neither new nor deeper exists yet under client.
    EXPECT_TRUE(ExtractListedFile(path(QStringLiteral("$tmp.kdz")), {.name = QStringLiteral("\\new\\deeper\\file.dat"),
                                                                     .target = QStringLiteral("new/deeper/file.dat")})
                    .extracted);
    EXPECT_EQ(readFile(QStringLiteral("client/new/deeper/file.dat")), QByteArray("file content"));
}

TEST_F(ExtractListedFileTest, ReportsWhyTheFileWasNotExtracted) {
    writeFile(QStringLiteral("src/a.bin"), patternBytes(100000));
    ASSERT_TRUE(
        rar(QStringLiteral("damaged.kdz"), {QStringLiteral("a.bin")}, {QStringLiteral("-m0")}, QStringLiteral("src")));
    ASSERT_TRUE(rar(QStringLiteral("large.kdz"), {QStringLiteral("a.bin")}, {}, QStringLiteral("src")));
    // The damaged archive is stored (-m0), so offset 50000 falls inside the file's data; large.kdz
    // is compressed and is refused only by its size limit.
    flipByte(QStringLiteral("damaged.kdz"), 50000);
    writeFile(QStringLiteral("junk.kdz"), "not an archive");

    const struct {
        const char* archive;
        std::optional<qint64> limit;
        const char* reason;
    } cases[] = {
        {"missing.kdz", std::nullopt, "the packed file is missing"},
        {"junk.kdz", std::nullopt, "damaged or unreadable archive, UnRAR code 99"},
        {"damaged.kdz", std::nullopt, "extraction failed, UnRAR code 12"},
        {"large.kdz", 1000, "refused entry: a.bin (entry larger than the extraction bound)"},
    };
    for (const auto& c : cases) {
        const ExtractOutcome outcome = ExtractListedFile(
            path(QString::fromLatin1(c.archive)),
            {.name = QStringLiteral("\\a.bin"), .target = QStringLiteral("a.bin"), .sizeLimit = c.limit});
        EXPECT_FALSE(outcome.extracted) << c.archive;
        EXPECT_EQ(outcome.reason, QString::fromLatin1(c.reason)) << c.archive;
        EXPECT_FALSE(outcome.diskShortage) << c.archive;
    }
    // No case leaves anything in client.
    EXPECT_TRUE(tree(QStringLiteral("client")).isEmpty());
}

// The first refused entry ends the extraction: a later entry of the listed name never
// replaces the file, whatever came before it.
TEST_F(ExtractListedFileTest, NothingIsWrittenAfterARefusedEntry) {
    const QString name = QStringLiteral("a.bin");
    const struct {
        const char* first;
        const char* reason;
        void (*add)(Rar5Writer& archive);
    } cases[] = {
        {"../a.bin", "refused entry: ../a.bin (name with a \"..\" component)",
         [](Rar5Writer& archive) { archive.addFile(QStringLiteral("../a.bin"), "escaped"); }},
        {"a.bin as a link", "refused entry: a.bin (link entry)",
         [](Rar5Writer& archive) { archive.addSymlink(QStringLiteral("a.bin"), QStringLiteral("/etc/passwd")); }},
        {"a.bin too large", "refused entry: a.bin (entry larger than the extraction bound)",
         [](Rar5Writer& archive) { archive.addFile(QStringLiteral("a.bin"), QByteArray(5000, 'x')); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        writeFile(QStringLiteral("client/a.bin"), "old");
        Rar5Writer archive;
        c.add(archive);
        archive.addFile(name, "new");
        ASSERT_TRUE(archive.save(path(QStringLiteral("a.kdz"))));
        const ExtractOutcome outcome = ExtractListedFile(
            path(QStringLiteral("a.kdz")), {.name = QStringLiteral("\\a.bin"), .target = name, .sizeLimit = 1000});
        EXPECT_FALSE(outcome.extracted);
        EXPECT_EQ(outcome.reason, QString::fromLatin1(c.reason));
        EXPECT_EQ(tree(QStringLiteral("client")), strings({"a.bin"}));
        EXPECT_EQ(readFile(QStringLiteral("client/a.bin")), QByteArray("old"));
    }
}

// A file whose bytes differ from an expected digest never replaces the one in place, whether
// the archive stores or compresses it; the digest is of the bytes written, in any block size.
// Without an expected digest the file is taken as it is.
TEST_F(ExtractListedFileTest, AFileReplacesNothingUnlessItsDigestsMatch) {
    // About 3 MB, so the digest covers many reads of the extracted data.
    const QByteArray content = patternBytes(3'000'000);
    writeFile(QStringLiteral("src/a.bin"), content);
    ASSERT_TRUE(
        rar(QStringLiteral("stored.kdz"), {QStringLiteral("a.bin")}, {QStringLiteral("-m0")}, QStringLiteral("src")));
    ASSERT_TRUE(rar(QStringLiteral("packed.kdz"), {QStringLiteral("a.bin")}, {}, QStringLiteral("src")));
    // toHex gives lower-case digits; the upper-case case checks that case is ignored when
    // comparing.
    const QString rightMd5 = QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex());
    const QString wrongMd5 = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
    const kaldoria::trust::Sha256Digest right = kaldoria::trust::Sha256::of(content);
    const kaldoria::trust::Sha256Digest wrong = kaldoria::trust::Sha256::of("other bytes");
    const struct {
        const char* name;
        QString md5;
        std::optional<kaldoria::trust::Sha256Digest> sha256;
        QString refusal; // empty when the file is taken
    } cases[] = {
        {"no digest", {}, std::nullopt, {}},
        {"right MD5 in lower case", rightMd5, std::nullopt, {}},
        {"right MD5 in upper case", rightMd5.toUpper(), std::nullopt, {}},
        {"right SHA-256", {}, right, {}},
        {"wrong MD5", wrongMd5, std::nullopt,
         QStringLiteral("refused entry: a.bin (MD5 mismatch: %1 was expected, the extracted file has %2)")
             .arg(wrongMd5, rightMd5.toUpper())},
        {"wrong SHA-256",
         {},
         wrong,
         QStringLiteral("refused entry: a.bin (SHA-256 mismatch: %1 was expected, the extracted file has %2)")
             .arg(kaldoria::trust::toHex(wrong), kaldoria::trust::toHex(right))},
    };
    // Every case runs on both the stored and the compressed archive, with the same expected
    // results.
    for (const char* archive : {"stored.kdz", "packed.kdz"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(archive) + ", " + c.name);
            writeFile(QStringLiteral("client/a.bin"), "old");
            const ExtractOutcome outcome =
                ExtractListedFile(path(QString::fromLatin1(archive)), {.name = QStringLiteral("\\a.bin"),
                                                                       .target = QStringLiteral("a.bin"),
                                                                       .md5 = c.md5,
                                                                       .sha256 = c.sha256});
            EXPECT_EQ(outcome.extracted, c.refusal.isEmpty());
            EXPECT_EQ(outcome.reason, c.refusal);
            EXPECT_EQ(tree(QStringLiteral("client")), strings({"a.bin"}));
            EXPECT_TRUE(readFile(QStringLiteral("client/a.bin")) == (c.refusal.isEmpty() ? content : "old"));
        }
    }
}

// A file that the list spells in another case than the local copy takes the copy's place in
// the rename that puts it there; a file that fails leaves the copy as it was.
TEST_F(ExtractListedFileTest, ALocalCopyUnderAnotherSpellingGivesWayOnlyToTheNewFile) {
    Rar5Writer archive;
    archive.addFile(QStringLiteral("data.pak"), "new");
    ASSERT_TRUE(archive.save(path(QStringLiteral("a.kdz"))));
    const QString newMd5 = QString::fromLatin1(QCryptographicHash::hash("new", QCryptographicHash::Md5).toHex());
    // The first digest never matches "new", so only the second pass takes the file.
    for (const QString& md5 : {QStringLiteral("0123456789ABCDEF0123456789ABCDEF"), newMd5}) {
        SCOPED_TRACE(md5.toStdString());
        freshClient();
        writeFile(QStringLiteral("client/Data.pak"), "old");
        const bool taken = md5 == newMd5;
        EXPECT_EQ(ExtractListedFile(path(QStringLiteral("a.kdz")), {.name = QStringLiteral("\\data.pak"),
                                                                    .target = QStringLiteral("data.pak"),
                                                                    .former = QStringLiteral("Data.pak"),
                                                                    .md5 = md5})
                      .extracted,
                  taken);
        // Exactly one spelling remains: the listed one on success, or the old local one on
        // failure.
        EXPECT_EQ(tree(QStringLiteral("client")), strings({taken ? "data.pak" : "Data.pak"}));
        EXPECT_EQ(readFile(taken ? QStringLiteral("client/data.pak") : QStringLiteral("client/Data.pak")),
                  QByteArray(taken ? "new" : "old"));
    }
}

} // namespace
