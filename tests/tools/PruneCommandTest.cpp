#include "PackFixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMap>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// kaldoria-pack prune after three publications with chunks: what it lists, what it removes,
// and that what the kept lists name stays.
namespace {

using packtest::readFile;
using packtest::writeFile;

QString text(const char* latin1) {
    return QString::fromLatin1(latin1);
}

QByteArray randomBytes(int size, quint32 seed) {
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator(seed).fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}

// Every file below `folder`, relative to it, with its size.
QMap<QString, qint64> filesIn(const QString& folder) {
    QMap<QString, qint64> files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        files.insert(QDir(folder).relativeFilePath(it.filePath()), it.fileInfo().size());
    }
    return files;
}

// Version 1: a, b, c. Version 2: b changed, c removed, d added. Version 3: d removed, e added,
// published twice.
class PruneCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        writeFile(path("client/a.txt"), "a");
        writeFile(path("client/data/b.bin"), randomBytes(300000, 1));
        writeFile(path("client/data/c.bin"), randomBytes(200000, 2));
        publish();
        writeFile(path("client/data/b.bin"), randomBytes(300000, 1) + "more");
        QFile::remove(path("client/data/c.bin"));
        writeFile(path("client/d.txt"), "d");
        publish();
        QFile::remove(path("client/d.txt"));
        writeFile(path("client/e.txt"), "e");
        publish();
        publish(); // the same version again: version 2 still counts among the last two
    }
    QString path(const char* relative) const { return dir.filePath(text(relative)); }
    void publish() const {
        const packtest::RunResult run = packtest::pack(
            {text("publish"), path("client"), text("-o"), path("server"), text("--chunks"), text("--quiet")});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    }
    packtest::RunResult prune(const QStringList& options) const {
        return packtest::pack(QStringList{text("prune"), path("server")} + options);
    }
    // The chunks a recorded publication names.
    QStringList chunksOf(const char* number) const {
        return QString::fromLatin1(readFile(path("server/history/") + text(number) + text(".chunks")))
            .split(u'\n', Qt::SkipEmptyParts);
    }

    QTemporaryDir dir;
};

TEST_F(PruneCommandTest, ListsThenRemovesWhatNoneOfTheLastListsNamesAndKeepsTheRest) {
    writeFile(path("server/data/gone.bin.kdz.publishing"), "left by an interrupted publish");
    const QMap<QString, qint64> before = filesIn(path("server"));
    const QStringList kept2 = chunksOf("000002") + chunksOf("000003");
    QStringList onlyFirst = chunksOf("000001");
    onlyFirst.removeIf([&](const QString& chunk) { return kept2.contains(chunk); });
    ASSERT_FALSE(onlyFirst.isEmpty()); // b's old last chunk and c's chunks

    // A dry run lists exactly what only version 1 names, with the bytes it takes.
    QStringList expected{text("data/c.bin.kdc"), text("data/c.bin.kdz"), text("data/gone.bin.kdz.publishing")};
    for (const QString& chunk : onlyFirst)
        expected << text("chunks/") + chunk;
    expected.sort();
    qint64 bytes = 0;
    for (const QString& file : expected)
        bytes += before.value(file);
    const packtest::RunResult dry = prune({});
    ASSERT_EQ(dry.exitCode, 0) << dry.err.toStdString();
    QStringList listed;
    for (const QByteArray& line : dry.out.split('\n')) {
        if (line.startsWith("unnamed "))
            listed << QString::fromUtf8(line.mid(8));
    }
    EXPECT_EQ(listed, expected);
    EXPECT_TRUE(dry.out.contains(QStringLiteral("(%1 bytes)").arg(bytes).toLatin1())) << dry.out.toStdString();
    EXPECT_EQ(filesIn(path("server")), before);

    // --delete removes them and the record of version 1; what versions 2 and 3 name stays.
    const packtest::RunResult removed = prune({text("--delete")});
    ASSERT_EQ(removed.exitCode, 0) << removed.err.toStdString();
    QMap<QString, qint64> after = before;
    for (const QString& file : expected + QStringList{text("history/000001.lst"), text("history/000001.chunks")})
        after.remove(file);
    EXPECT_EQ(filesIn(path("server")), after);
    for (const QString& chunk : kept2)
        EXPECT_TRUE(QFileInfo::exists(path("server/chunks/") + chunk)) << chunk.toStdString();

    // Keeping one list drops version 2's d.txt; then nothing is left to remove.
    ASSERT_EQ(prune({text("--keep"), text("1"), text("--delete")}).exitCode, 0);
    EXPECT_FALSE(QFileInfo::exists(path("server/d.txt.kdz")));
    EXPECT_FALSE(QFileInfo::exists(path("server/history/000002.lst")));
    const packtest::RunResult again = prune({text("--keep"), text("1")});
    EXPECT_TRUE(again.out.startsWith("0 files")) << again.out.toStdString();
    for (const char* file : {"a.txt.kdz", "data/b.bin.kdz", "e.txt.kdz", "updater.lst.kdz", "updater.lst"})
        EXPECT_TRUE(QFileInfo::exists(path("server/") + text(file))) << file;
}

TEST_F(PruneCommandTest, RefusesWhatCannotWork) {
    QDir().mkpath(path("empty"));
    const struct {
        QStringList args;
        const char* message;
    } cases[] = {
        {{text("prune"), path("server"), text("--keep"), text("0")}, "--keep takes a number"},
        {{text("prune"), path("server"), text("--keep"), text("two")}, "--keep takes a number"},
        {{text("prune")}, "give exactly one SERVER_DIR"},
        {{text("prune"), path("empty")}, "nothing was published there"},
    };
    for (const auto& c : cases) {
        const packtest::RunResult run = packtest::pack(c.args);
        EXPECT_EQ(run.exitCode, 1) << c.message;
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
    }
}

} // namespace
