/*
 * Publishes a client signed and with chunks, once in SetUp and again in each test, and checks how
 * the server folder is put together. One test runs the tool under strace, collects the successful
 * rename and link calls in order, and checks that archives, indexes and chunks are in place before
 * updater.sig, and the signature before updater.lst.kdz and updater.lst. The other test puts a
 * failing rar wrapper on PATH and compares byte snapshots of the server folder taken before and
 * after.
 */
#include "PackFixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

// The order in which publish puts its files in place, seen through strace(1), and a failed
// publish leaving the folder as it was.
namespace {

using packtest::readFile;
using packtest::writeFile;

QString text(const char* latin1) {
    return QString::fromLatin1(latin1);
}

// One name put in place: from `source` to `target` (paths as the tool gave them).
struct Placement {
    QString source;
    QString target;
};

// The renames and links of a strace log that succeeded, in order.
std::vector<Placement> placementsIn(const QByteArray& log) {
    // With -f each line starts with a pid, and only calls that returned 0 are kept. renameat and
    // linkat also take folder handles, which are not quoted, so the quoted strings are the two
    // paths.
    static const QRegularExpression call(QStringLiteral(R"(^\d+\s+(rename|renameat2?|linkat)\((.*)\) = 0$)"));
    static const QRegularExpression quoted(QStringLiteral(R"re("([^"]*)")re"));
    std::vector<Placement> placements;
    for (const QByteArray& line : log.split('\n')) {
        const QRegularExpressionMatch match = call.match(QString::fromLocal8Bit(line));
        if (!match.hasMatch())
            continue;
        QStringList names;
        for (auto it = quoted.globalMatch(match.captured(2)); it.hasNext();)
            names << it.next().captured(1);
        // A line without exactly two quoted paths is skipped.
        if (names.size() == 2)
            placements.push_back({names[0], names[1]});
    }
    return placements;
}

// Every file below `folder` with its bytes.
QMap<QString, QByteArray> snapshot(const QString& folder) {
    QMap<QString, QByteArray> files;
    // Hidden files are included, so nothing under a dot name escapes the comparison.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(folder).relativeFilePath(path), readFile(path));
    }
    return files;
}

class PublishOrderTest : public ::testing::Test {
protected:
    void SetUp() override {
        writeFile(path("client/kd.ini"), "[game]\r\nserver=1\r\n");
        QByteArray data(300000, Qt::Uninitialized);
        for (qsizetype i = 0; i < data.size(); ++i)
            data[i] = char(i * 7919 >> 5);
        writeFile(path("client/data/x.dat"), data);
        writeFile(path("client/data/y.dat"), "y");
        // keygen writes op.key, used by --sign, and op.pub, used by verify.
        ASSERT_EQ(packtest::pack({text("keygen"), text("-o"), path("op")}).exitCode, 0);
        // This first publish gives each test an existing server folder to publish over.
        const packtest::RunResult first = publish({});
        ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    }
    QString path(const char* relative) const { return dir.filePath(text(relative)); }
    // Publishes the client signed and with chunks; run by `runner` (a program and its
    // arguments, "strace ...") when given.
    packtest::RunResult publish(QStringList runner) const {
        runner << packtest::buildDir() + text("/kaldoria-pack") << text("publish") << path("client") << text("-o")
               << path("server") << text("--chunks") << text("--sign") << path("op.key");
        // With an empty runner the tool itself is the program; with {"strace", ...} strace runs it
        // with the rest as arguments.
        const QString program = runner.takeFirst();
        return packtest::run(program, runner);
    }

    QTemporaryDir dir;
};

TEST_F(PublishOrderTest, ArchivesIndexesAndChunksTakeTheirPlaceBeforeTheSignatureAndTheSignatureBeforeTheList) {
    writeFile(path("client/kd.ini"), "[game]\r\nserver=2\r\n");
    QByteArray data = readFile(path("client/data/x.dat"));
    // One changed byte in the middle of x.dat changes its archive, while y.dat stays as it is.
    data[150000] = 'X';
    writeFile(path("client/data/x.dat"), data);
    writeFile(path("client/data/new.dat"), "new");
    const QString log = path("strace.log");
    const packtest::RunResult run = publish({text("strace"), text("-f"), text("-qq"), text("-e"),
                                             text("trace=rename,renameat,renameat2,linkat"), text("-o"), log});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();

    const std::vector<Placement> placements = placementsIn(readFile(log));
    const auto at = [&](const char* name) {
        const auto found = std::find_if(placements.begin(), placements.end(),
                                        [&](const Placement& p) { return p.target.endsWith(QLatin1String(name)); });
        // A missing name fails here and gets placements.size() as its index, which then fails the
        // order checks as well.
        EXPECT_NE(found, placements.end()) << name;
        return found - placements.begin();
    };
    const auto signature = at("/updater.sig");
    const auto packedList = at("/updater.lst.kdz");
    const auto list = at("/updater.lst");
    EXPECT_LT(signature, packedList);
    EXPECT_LT(packedList, list);
    int archives = 0;
    for (std::size_t i = 0; i < placements.size(); ++i) {
        const Placement& p = placements[i];
        SCOPED_TRACE(p.target.toStdString());
        const bool archive = p.target.endsWith(text(".kdz")) && !p.target.endsWith(text("/updater.lst.kdz"));
        const bool content = archive || p.target.endsWith(text(".kdc")) || p.target.endsWith(text(".zst"));
        if (content) {
            // Every archive, index and chunk is in place before the signature that covers it.
            EXPECT_LT(std::ptrdiff_t(i), signature);
        }
        // An archive or index replaced in place comes whole from its staging name.
        if (archive || p.target.endsWith(text(".kdc"))) {
            // An archive or index reaches its name in one rename from "<name>.publishing".
            EXPECT_EQ(p.source, p.target + text(".publishing"));
        }
        archives += archive ? 1 : 0;
    }
    EXPECT_EQ(archives, 3); // the changed, the new and no unchanged one
    EXPECT_TRUE(packtest::pack({text("verify"), path("server"), text("--key"), path("op.pub")}).exitCode == 0);
    // No staging name is left anywhere in the server folder.
    EXPECT_FALSE(snapshot(path("server")).keys().join(u' ').contains(text(".publishing")));
}

TEST_F(PublishOrderTest, APublishThatFailsLeavesTheFolderAsItWas) {
    const QMap<QString, QByteArray> before = snapshot(path("server"));
    writeFile(path("client/kd.ini"), "changed");
    writeFile(path("client/data/y.dat"), "changed");
    writeFile(path("client/data/z.dat"), "new");
    // A rar that fails on one file only, after the others were packed.
    const QString wrapper = path("bin/rar");
    // The wrapper waits a second before failing on z.dat so that the other files are packed first,
    // then exits with 3; every other call goes straight to the real rar.
    writeFile(wrapper, text("#!/bin/sh\ncase \"$*\" in *z.dat*) sleep 1; exit 3;; esac\nexec %1 \"$@\"\n")
                           .arg(QStandardPaths::findExecutable(text("rar")))
                           .toLocal8Bit());
    QFile::setPermissions(wrapper, QFile::permissions(wrapper) | QFile::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(text("PATH"), path("bin") + u':' + environment.value(text("PATH")));
    const packtest::RunResult run = packtest::run(
        packtest::buildDir() + text("/kaldoria-pack"),
        {text("publish"), path("client"), text("-o"), path("server"), text("--chunks"), text("--sign"), path("op.key")},
        {}, environment);
    // The tool exits with 1 although rar gave 3, and it names the file in its error.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("z.dat")) << run.err.toStdString();
    // The snapshots are equal byte for byte: no archive, chunk, list or staging file was added or
    // changed.
    EXPECT_EQ(snapshot(path("server")), before);
}

} // namespace
