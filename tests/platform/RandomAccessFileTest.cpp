/*
 * Checks that RandomAccessFile never follows a symbolic link at the name it opens or creates.
 */
#include "platform/RandomAccessFile.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using kaldoria::platform::RandomAccessFile;

namespace {

// An unreadable file reads as empty, so a failed open fails the comparisons below.
QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Work files are made where links may have been planted: a link is never written through.
TEST(RandomAccessFileTest, NeverWritesThroughALinkAtItsName) {
    QTemporaryDir dir;
    const QString outside = dir.filePath(QStringLiteral("outside"));
    QFile victim(outside);
    ASSERT_TRUE(victim.open(QIODevice::WriteOnly));
    victim.write("outside");
    victim.close();
    const QString path = dir.filePath(QStringLiteral("work.kdz"));
    // The work file's name is a link pointing at the outside file.
    ASSERT_TRUE(QFile::link(outside, path));

    // Opening through the link is refused outright.
    EXPECT_EQ(RandomAccessFile::openExisting(path), nullptr);
    // create replaces the link with a plain file, so the write lands there and the link's target
    // keeps "outside".
    const std::unique_ptr<RandomAccessFile> created = RandomAccessFile::create(path);
    ASSERT_NE(created, nullptr);
    ASSERT_TRUE(created->writeAt(0, "new", 3));
    EXPECT_FALSE(QFileInfo(path).isSymLink());
    EXPECT_EQ(contentOf(path), QByteArray("new"));
    EXPECT_EQ(contentOf(outside), QByteArray("outside"));
}
