#include "SignedUpdateFixture.h"

#include "chunks/ChunkCodec.h"
#include "chunks/ChunkIndex.h"
#include "unpack/PackedFile.h"

namespace kaldoria::hardening {

namespace {

// One of the fetches of a signed update with chunks whose answer never ends: a 200 without a
// length, its bytes over and over.
struct EndlessRow {
    const char* name;
    const char* path; // the path the server answers so, as the bad server's rules name it
    qint64 mostBytes; // the most bytes the fetch may have, where it is cut
    bool installed;   // the file still comes another way (its archive); else the update fails
};

void PrintTo(const EndlessRow& row, std::ostream* out) {
    *out << row.name;
}

const EndlessRow kRows[] = {
    // The largest bzip2 stream that unpacks within the list's cap.
    {"PackedList", "/updater.lst.kdz", unpack::kLargestPackedList, false},
    // The largest manifest its parser reads.
    {"SignedManifest", "/updater.sig", qint64(32) * 1024 * 1024, false},
    {"ChunkIndex", "/system/data.pak.kdc", chunks::ChunkIndex::kMaxTextSize, true},
    // Every chunk of the store: zstd's bound for the longest chunk.
    {"Chunk", "/chunks/*", chunks::ChunkCodec::maxStoredSize(), true},
};

} // namespace

class EndlessAnswerTest : public SignedUpdateTest, public ::testing::WithParamInterface<EndlessRow> {};

TEST_P(EndlessAnswerTest, IsCutAtTheMostBytesTheFetchMayHave) {
    const EndlessRow& row = GetParam();
    publishSource("op", {latin1("--chunks")});
    QJsonObject rules;
    rules[latin1(row.path)] = QJsonObject{{latin1("fault"), latin1("endless-whole")}};
    m_bad = std::make_unique<BadServer>(m_server, rules);
    ASSERT_TRUE(m_bad->start());
    makeTrustingLauncher({latin1("op")}, {m_bad->url()});

    const Run result = runChecked();
    const QByteArray said = result.output + readClient(latin1("log.err"));
    EXPECT_TRUE(said.contains("longer than the " + QByteArray::number(row.mostBytes) + " bytes it may have"))
        << said.toStdString();
    if (row.installed) {
        EXPECT_EQ(result.exitCode, 0) << result.output.toStdString();
        EXPECT_EQ(readClient(latin1("system/data.pak")), noise(300000));
    } else {
        EXPECT_EQ(result.exitCode, 1) << result.output.toStdString();
        EXPECT_FALSE(QFileInfo::exists(clientFile(latin1("system/data.pak"))));
    }
    EXPECT_TRUE(leftovers(m_client).isEmpty()) << leftovers(m_client).join(u' ').toStdString();
    EXPECT_TRUE(workFilesLeft().isEmpty()) << workFilesLeft().join(u' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Fetches, EndlessAnswerTest, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<EndlessRow>& info) { return std::string(info.param.name); });

} // namespace kaldoria::hardening
