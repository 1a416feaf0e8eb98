#include "SignedUpdateFixture.h"

#include "Rar5Writer.h"

#include "chunks/ChunkIndex.h"

namespace kaldoria::hardening {

namespace {

const QString kData = latin1("system/data.pak");
const QString kOther = latin1("b.dat");

} // namespace

// A client that holds the first version of "system\data.pak" and another current file, a
// server without signatures that then publishes the second version with chunks, and a server
// that hands over something else under the list's right packed digest: the launcher takes
// only the bytes the list's MD5 names, only for the listed file, and only at its place.
class ListedFileTest : public SignedUpdateTest {
public:
    static QByteArray version1() { return noise(300000); }
    static QByteArray version2() { return noise(300000, 2); }

    void installVersion1ThenPublish2() {
        setSource(kOther, "current other file");
        publishSource(nullptr, {latin1("--chunks")});
        makeLauncher(configText());
        const Run first = runChecked();
        ASSERT_EQ(first.exitCode, 0) << first.output.toStdString();
        ASSERT_EQ(readClient(kData), version1());
        setSource(kData, version2());
        publishSource(nullptr, {latin1("--chunks")});
    }

    // Without indexes every file comes in its archive.
    void dropIndexes() const {
        QDirIterator indexes(m_server, {latin1("*.kdc")}, QDir::Files, QDirIterator::Subdirectories);
        while (indexes.hasNext())
            ASSERT_TRUE(QFile::remove(indexes.next()));
    }
    // Serves `archive` as the data file's packed form, with the list's packed digest made to
    // match it; the list's MD5 of the file stays the second version's.
    void serveArchive(const QByteArray& archive) const {
        ASSERT_NO_FATAL_FAILURE(dropIndexes());
        ASSERT_TRUE(writeFileBytes(serverFile(kData + latin1(".kdz")), archive));
        QByteArray list = readFileBytes(serverFile(latin1("updater.lst")));
        const qsizetype line = list.indexOf("|\\system\\data.pak|");
        const qsizetype end = list.indexOf("\r\n", line);
        ASSERT_GT(line, 0);
        list.replace(end - 32, 32, UpdateServerFolder::md5(archive).toLatin1());
        ASSERT_TRUE(writeFileBytes(serverFile(latin1("updater.lst.kdz")), UpdateServerFolder::packList(list)));
    }
    static QByteArray archiveOf(const std::function<void(Rar5Writer&)>& entries) {
        Rar5Writer writer;
        entries(writer);
        return writer.archive();
    }

    // Arrangements, each after the second version was published.
    void otherBytesUnderTheRightArchiveDigest() {
        serveArchive(archiveOf([](Rar5Writer& w) { w.addFile(latin1("data.pak"), noise(300000, 9)); }));
    }
    void extraEntryForAnotherCurrentFile() {
        serveArchive(archiveOf([](Rar5Writer& w) {
            w.addFile(latin1("b.dat"), "replaced by the server");
            w.addFile(latin1("data.pak"), version2());
        }));
    }
    void extraEntryNamedLikeTheLauncher() {
        serveArchive(archiveOf([](Rar5Writer& w) {
            w.addFile(latin1("Kaldoria"), "#!/bin/sh\necho replaced\n");
            w.addFile(latin1("data.pak"), version2());
        }));
    }
    void refusedEntryThenTheFile() {
        serveArchive(archiveOf([this](Rar5Writer& w) {
            w.addSymlink(latin1("data.pak"), canaryFile(latin1("victim.txt")));
            w.addFile(latin1("data.pak"), noise(300000, 9));
        }));
    }
    // An index with the list's size and MD5 whose chunks make the first version, which the
    // client holds whole and the chunk store still keeps.
    void indexWithTheListsMd5AndAnotherFilesChunks() {
        const QString path = serverFile(kData + latin1(chunks::ChunkIndex::kSuffix));
        const trust::Result<chunks::ChunkIndex> served = chunks::ChunkIndex::parse(readFileBytes(path));
        const trust::Result<chunks::ChunkIndex> cut = chunks::ChunkIndex::ofFile(clientFile(kData));
        ASSERT_TRUE(served.ok() && cut.ok());
        chunks::ChunkIndex other = cut.value();
        ASSERT_EQ(other.fileSize(), served.value().fileSize());
        other.setMd5(served.value().md5());
        const trust::Result<QByteArray> text = other.serialize();
        ASSERT_TRUE(text.ok());
        ASSERT_TRUE(writeFileBytes(path, text.value()));
    }
};

struct ListedFileCase {
    const char* name;
    void (ListedFileTest::*arrange)();
    bool installed;   // the second version is in place at the end
    const char* said; // in the output or the debug log

    friend void PrintTo(const ListedFileCase& test, std::ostream* out) { *out << test.name; }
};

class ListedFileCaseTest : public ListedFileTest, public ::testing::WithParamInterface<ListedFileCase> {};

// Whatever the server hands over, the file ends as the second version or stays the first,
// the other client files and the launcher stay as they are, a file that failed is not
// recorded, and nothing is left of the attempt.
TEST_P(ListedFileCaseTest, OnlyTheListedBytesReachOnlyTheListedFile) {
    ASSERT_NO_FATAL_FAILURE(installVersion1ThenPublish2());
    ASSERT_NO_FATAL_FAILURE((this->*GetParam().arrange)());
    const QByteArray launcher = readClient(latin1("Kaldoria"));
    const Run result = runChecked({latin1("--check-all")});
    EXPECT_EQ(result.exitCode, GetParam().installed ? 0 : 1) << result.output.toStdString();
    EXPECT_TRUE(readClient(kData) == (GetParam().installed ? version2() : version1()));
    EXPECT_EQ(readClient(kOther), QByteArray("current other file"));
    EXPECT_EQ(readClient(latin1("kd.exe")), QByteArray("game program"));
    EXPECT_TRUE(readClient(latin1("Kaldoria")) == launcher) << "the launcher was replaced";
    const QByteArray said = result.output + readClient(latin1("log.err"));
    EXPECT_TRUE(said.contains(GetParam().said)) << said.toStdString();
    EXPECT_EQ(leftovers(m_client), QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ListedFileCaseTest,
    ::testing::Values(
        ListedFileCase{"OtherBytesUnderTheRightArchiveDigest", &ListedFileTest::otherBytesUnderTheRightArchiveDigest,
                       false, "Failed: \\system\\data.pak: extraction failed: refused entry: data.pak (MD5 mismatch"},
        ListedFileCase{"ExtraEntryForAnotherCurrentFile", &ListedFileTest::extraEntryForAnotherCurrentFile, true,
                       "ignored archive entry b.dat"},
        ListedFileCase{"ExtraEntryNamedLikeTheLauncher", &ListedFileTest::extraEntryNamedLikeTheLauncher, true,
                       "ignored archive entry Kaldoria"},
        ListedFileCase{"RefusedEntryThenTheFile", &ListedFileTest::refusedEntryThenTheFile, false,
                       "Failed: \\system\\data.pak: extraction failed: refused entry: data.pak (link entry)"},
        ListedFileCase{"IndexWithTheListsMd5AndAnotherFilesChunks",
                       &ListedFileTest::indexWithTheListsMd5AndAnotherFilesChunks, true,
                       "Chunks of system\\data.pak not used: the assembled file's MD5 is "}),
    [](const ::testing::TestParamInfo<ListedFileCase>& info) { return std::string(info.param.name); });

} // namespace kaldoria::hardening
