/*
 * Tests a client file whose name changes only in letter case on the server, with new bytes. Each
 * case installs version one under "system/Data.pak" from an unsigned, chunked publication, then
 * republishes version two as "system/data.pak". An arrangement then picks the route the launcher
 * can use: chunk indexes, the packed archive alone, or neither. The test runs the launcher with
 * --check-all and checks which single spelling remains, its bytes, the recorded list and
 * leftovers.
 */
#include "SignedUpdateFixture.h"

namespace kaldoria::hardening {

// A client that holds "system\Data.pak" and a server whose next list spells it
// "system\data.pak", with new bytes: the old copy stays until the new one takes its place, and
// then no copy under the old spelling is left beside it.
class SpellingChangeTest : public SignedUpdateTest {
public:
    static QByteArray version1() { return noise(300000); }
    static QByteArray version2() { return noise(300000, 2); }

    void installUnderTheOldSpellingThenRespell() {
        // The fixture's setup wrote the lowercase spelling; removing it makes the first
        // publication list only "Data.pak".
        ASSERT_TRUE(QFile::remove(m_root.filePath(latin1("source/system/data.pak"))));
        setSource(latin1("system/Data.pak"), version1());
        publishSource(nullptr, {latin1("--chunks")});
        makeLauncher(configText());
        const Run first = runChecked();
        ASSERT_EQ(first.exitCode, 0) << first.output.toStdString();
        ASSERT_EQ(readClient(latin1("system/Data.pak")), version1());
        // Removing the old spelling before adding the new one makes the second list name only
        // "system\data.pak".
        ASSERT_TRUE(QFile::remove(m_root.filePath(latin1("source/system/Data.pak"))));
        setSource(latin1("system/data.pak"), version2());
        publishSource(nullptr, {latin1("--chunks")});
    }

    // Arrangements, each after the new spelling was published.
    void throughChunks() {}
    // Deleting every ".kdc" index leaves the packed ".kdz" form as the only way to get the file.
    void dropIndexes() const {
        QDirIterator indexes(m_server, {latin1("*.kdc")}, QDir::Files, QDirIterator::Subdirectories);
        while (indexes.hasNext())
            ASSERT_TRUE(QFile::remove(indexes.next()));
    }
    void throughTheArchive() { dropIndexes(); }
    void archiveMissing() {
        dropIndexes();
        // With neither index nor archive, the new bytes cannot be fetched, so this case expects
        // exit code 1 and the old copy kept.
        ASSERT_TRUE(QFile::remove(serverFile(latin1("system/data.pak.kdz"))));
    }
};

struct SpellingCase {
    const char* name;
    void (SpellingChangeTest::*arrange)();
    bool installed;

    friend void PrintTo(const SpellingCase& test, std::ostream* out) { *out << test.name; }
};

class SpellingChangeCaseTest : public SpellingChangeTest, public ::testing::WithParamInterface<SpellingCase> {};

TEST_P(SpellingChangeCaseTest, TheOldCopyStaysUntilTheNewOneIsInPlace) {
    ASSERT_NO_FATAL_FAILURE(installUnderTheOldSpellingThenRespell());
    ASSERT_NO_FATAL_FAILURE((this->*GetParam().arrange)());
    const Run result = runChecked({latin1("--check-all")});
    const QDir system(clientFile(latin1("system")));
    if (GetParam().installed) {
        EXPECT_EQ(result.exitCode, 0) << result.output.toStdString();
        // Hidden files are listed too, so any leftover work file would appear; a single entry
        // under the new spelling shows the old copy was removed.
        EXPECT_EQ(system.entryList(QDir::Files | QDir::Hidden), QStringList{latin1("data.pak")});
        EXPECT_TRUE(readClient(latin1("system/data.pak")) == version2());
        // Exactly one entry means the new spelling was recorded once.
        EXPECT_EQ(oldListNames().count(latin1("system/data.pak")), 1);
    } else {
        EXPECT_EQ(result.exitCode, 1) << result.output.toStdString();
        EXPECT_EQ(system.entryList(QDir::Files | QDir::Hidden), QStringList{latin1("Data.pak")});
        EXPECT_TRUE(readClient(latin1("system/Data.pak")) == version1());
    }
    EXPECT_EQ(leftovers(m_client), QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpellingChangeCaseTest,
    ::testing::Values(SpellingCase{"ThroughChunks", &SpellingChangeTest::throughChunks, true},
                      SpellingCase{"ThroughTheArchive", &SpellingChangeTest::throughTheArchive, true},
                      SpellingCase{"ArchiveMissing", &SpellingChangeTest::archiveMissing, false}),
    [](const ::testing::TestParamInfo<SpellingCase>& info) { return std::string(info.param.name); });

} // namespace kaldoria::hardening
