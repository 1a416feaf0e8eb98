/*
 * Tests KeptIndex, which stores a chunk index for a client file in a work folder and hands it back
 * only while the file still has the size and modification time it was kept with. Each test starts
 * from SetUp, which writes a 5-byte file with a millisecond-precise date and keeps an index for it
 * at the path pathFor gives for its list name. The tests then change the date or size, damage the
 * kept file, or prune names no longer listed. In each case they check that a stale or unreadable
 * index is refused and also deleted.
 */
#include "update/install/patch/KeptIndex.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using kaldoria::update::KeptIndex;

namespace {

// A work folder and a client file of 5 bytes whose index is kept.
class KeptIndexTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(write(m_file, "abcde"));
        // A date to the millisecond, as the launcher gives files: one a QDateTime can set again.
        setDate(m_file, kDate);
        // The name is passed in list form with leading backslashes. The first test shows that
        // another case and surrounding spaces map to this same path.
        m_kept = KeptIndex::pathFor(m_dir.path(), QStringLiteral("\\Data\\file.pak"));
        // keep records the index for m_file as it is after setDate, so kDate is the date later
        // reads compare against.
        ASSERT_TRUE(KeptIndex::keep(kIndex, m_kept, m_file));
    }
    static bool write(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }
    static void setDate(const QString& path, const QDateTime& date) {
        QFile file(path);
        // setFileTime needs an open file, and ReadWrite leaves the bytes untouched. ASSERT_TRUE in
        // a void helper only returns from the helper.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite) && file.setFileTime(date, QFileDevice::FileModificationTime));
    }

    inline static const QDateTime kDate{QDate(2024, 7, 1), QTime(12, 0, 0, 250)};
    // The text describes a 5-byte file in one 5-byte chunk, matching the bytes SetUp writes.
    static constexpr char kIndex[] = "kaldoria-chunk-index 1\nsize 5\nchunk "
                                     "36bbe50ed96841d10443bcb670d6554f0a34b761be67ec9c4a8ad2c0c44ca42c 5\n";
    QTemporaryDir m_dir;
    QString m_file = m_dir.filePath(QStringLiteral("file.pak"));
    QString m_kept;
};

} // namespace

TEST_F(KeptIndexTest, DescribesTheFileOnlyWhileItKeepsItsSizeAndDate) {
    // pathFor folds case and trims spaces before deriving the path, so this differently spelt name
    // lands on m_kept.
    EXPECT_EQ(KeptIndex::pathFor(m_dir.path(), QStringLiteral(" \\DATA\\File.PAK")), m_kept) << "any spelling";
    const std::optional<kaldoria::chunks::ChunkIndex> kept = KeptIndex::read(m_kept, m_file);
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->fileSize(), 5);

    // Another date: the kept index is stale and goes.
    setDate(m_file, kDate.addSecs(-60));
    // read both refuses a stale index and removes it, as the next line checks.
    EXPECT_FALSE(KeptIndex::read(m_kept, m_file).has_value());
    EXPECT_FALSE(QFileInfo::exists(m_kept));

    // Another size under the date it was kept for: stale too.
    setDate(m_file, kDate);
    // The stale read deleted the index, so it is kept again before the size is changed.
    ASSERT_TRUE(KeptIndex::keep(kIndex, m_kept, m_file));
    ASSERT_TRUE(write(m_file, "abcdef"));
    // Writing moves the date, so it is set back. After this, only the size differs from what was
    // kept.
    setDate(m_file, kDate);
    EXPECT_FALSE(KeptIndex::read(m_kept, m_file).has_value());
    EXPECT_FALSE(QFileInfo::exists(m_kept));
}

TEST_F(KeptIndexTest, DamagedOrMissingKeptIndexIsNotUsed) {
    // Chopping 10 bytes cuts into the chunk line, so the kept text no longer parses as a whole
    // index.
    ASSERT_TRUE(write(m_kept, QByteArray(kIndex).chopped(10)));
    setDate(m_kept, kDate);
    EXPECT_FALSE(KeptIndex::read(m_kept, m_file).has_value());
    EXPECT_FALSE(QFileInfo::exists(m_kept));
    // Once the damaged file is gone, a missing index also reads as nothing, without failing.
    EXPECT_FALSE(KeptIndex::read(m_kept, m_file).has_value());
}

TEST_F(KeptIndexTest, IndexesOfFilesTheListNoLongerNamesAreRemoved) {
    const QString other = KeptIndex::pathFor(m_dir.path(), QStringLiteral("\\other.pak"));
    ASSERT_TRUE(KeptIndex::keep(kIndex, other, m_file));
    // The lowercase listed name still keeps m_kept, so names are matched in folded form. \new.pak
    // has no index and is simply ignored.
    KeptIndex::removeUnlisted(m_dir.path(), {QStringLiteral("\\data\\file.pak"), QStringLiteral("\\new.pak")});
    EXPECT_TRUE(QFileInfo::exists(m_kept));
    EXPECT_FALSE(QFileInfo::exists(other));
}
