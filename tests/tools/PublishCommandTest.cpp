/*
 * Runs the kaldoria-pack publish command through the packtest helpers against a small client
 * folder and checks the server folder it writes: updater.lst and its packed copy, one .kdz archive
 * per client file, and the sections that --required and --delete add. Each test gets a fresh
 * QTemporaryDir from the fixture, and SetUp writes four client files there, so counts such as four
 * list entries and "4/4 files" follow from that. Archives are read back with the project's unpack
 * and filelist code and, where the packing method matters, with rar's own listing. Some tests put
 * a shell wrapper named rar first on PATH, to count concurrent runs or to make a run fail on
 * purpose.
 */
#include "PackFixture.h"

#include <filelist/TFileList.h>
#include <filelist/TMD5.h>
#include <platform/DayCount.h>
#include <platform/TextCodec.h>
#include <unpack/PackedFile.h>
#include <unpack/TRAR.h>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

using namespace kaldoria;

namespace {

using packtest::readFile;
using packtest::writeFile;

// SetUp writes only below client/. The server/ folder is left for publish to create, and the tests
// pass it to -o.
class PublishCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        writeFile(client("kd.ini"), "[game]\r\nserver=1\r\n");
        // 3 MiB (3 << 20 bytes) filled by a fixed formula of the index, so every run packs the
        // same bytes and the progress total comes to 3.0 MiB.
        QByteArray large(3 << 20, Qt::Uninitialized);
        for (int i = 0; i < large.size(); ++i)
            large[i] = static_cast<char>((i * 7919) >> 5);
        writeFile(client("data/sub/big.dat"), large);
        // An empty file still gets a list entry and an archive, which is why the list holds four
        // entries.
        writeFile(client("data/empty.bin"), {});
        // The upper-case folder and the space in the name show that case and spaces survive in the
        // list names and the archive paths.
        writeFile(client("Data2/Mixed Case.txt"), "mixed");
    }
    // Paths below client/ use forward slashes, and the tests turn the list's backslash names back
    // into this form.
    QString client(const char* relative) const {
        return dir.filePath(QStringLiteral("client/") + QLatin1String(relative));
    }
    // With no argument it gives the server folder itself, which is what -o takes.
    QString server(const QString& relative = {}) const { return dir.filePath(QStringLiteral("server/") + relative); }

    QTemporaryDir dir;
};

TEST_F(PublishCommandTest, ServerFolderUnpacksBackIntoTheClient) {
    // --required is given once as a slash path and once with a leading backslash, and both appear
    // below in the same backslash-rooted form.
    const packtest::RunResult run = packtest::pack(
        {QStringLiteral("publish"), dir.filePath(QStringLiteral("client")), QStringLiteral("-o"), server(),
         QStringLiteral("--required"), QStringLiteral("data/sub/big.dat"), QStringLiteral("--required"),
         QStringLiteral("\\kd.ini"), QStringLiteral("--delete"), QStringLiteral("old\\launcher.exe")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString(); // nothing to warn about

    // The packed list unpacks to exactly updater.lst.
    QFile::copy(server(QStringLiteral("updater.lst.kdz")), dir.filePath(QStringLiteral("$tmp.kdz")));
    // A copy is unpacked instead of the server's archive, so the server folder is only read; the
    // result must match the plain updater.lst byte for byte.
    ASSERT_EQ(
        unpack::UnpackPackedFile(dir.filePath(QStringLiteral("$tmp.kdz")), dir.filePath(QStringLiteral("updater.lst")))
            .status,
        unpack::UnpackResult::Status::Unpacked);
    const QByteArray text = readFile(server(QStringLiteral("updater.lst")));
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("updater.lst"))), text);
    // The last line ends in CR LF as well.
    EXPECT_TRUE(text.endsWith("\r\n"));

    // Three sections: the files, the required names after "#", the deletions after "@".
    QStringList lines = platform::TextCodec::decodeLines(text);
    const qsizetype marker = lines.indexOf(QStringLiteral("#"));
    // Four file entries come before "#", so the marker is at index 4. From the marker on come the
    // two required names, "@" and the one deletion, each rooted with a backslash.
    ASSERT_EQ(marker, 4);
    EXPECT_EQ(lines.mid(marker),
              (QStringList{QStringLiteral("#"), QStringLiteral("\\data\\sub\\big.dat"), QStringLiteral("\\kd.ini"),
                           QStringLiteral("@"), QStringLiteral("\\old\\launcher.exe")}));
    // Only the lines before the marker are loaded, because the sections after it are not file
    // records.
    filelist::TFileList list(true);
    ASSERT_TRUE(list.LoadFromStrings(lines.mid(0, marker)).ok());
    ASSERT_EQ(list.Count(), 4);

    // Every entry describes its client file and its archive, and the archive gives the file back.
    for (int i = 0; i < list.Count(); ++i) {
        const filelist::TFileRecord& record = list.GetItemByID(i)->Content;
        SCOPED_TRACE(record.Name.toStdString());
        // Dropping the leading backslash and turning backslashes into slashes gives the path below
        // client/; adding .kdz gives the archive's path below server/.
        ASSERT_TRUE(record.Name.startsWith(QLatin1Char('\\')));
        QString relative = record.Name.mid(1);
        relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
        const QString original = dir.filePath(QStringLiteral("client/") + relative);
        const QString archive = server(relative + QStringLiteral(".kdz"));
        EXPECT_EQ(record.Hash, filelist::GetFileMD5(original).digest);
        EXPECT_EQ(record.HashPacked, filelist::GetFileMD5(archive).digest);
        EXPECT_EQ(record.Size, QFileInfo(original).size());
        // The date is compared through DayCount, the form the list stores the modification time
        // in.
        EXPECT_EQ(record.Date, platform::DayCount::fromDateTime(QFileInfo(original).lastModified()));

        // The output folder is emptied on each pass, so the entry-list check sees only the file
        // that this archive gave.
        const QString out = dir.filePath(QStringLiteral("out"));
        QDir(out).removeRecursively();
        EXPECT_TRUE(
            unpack::ExtractListedFile(
                archive, {.name = record.Name, .target = out + QLatin1Char('/') + QFileInfo(original).fileName()})
                .extracted);
        EXPECT_EQ(QDir(out).entryList(QDir::Files), QStringList{QFileInfo(original).fileName()});
        EXPECT_TRUE(readFile(out + QLatin1Char('/') + QFileInfo(original).fileName()) == readFile(original));
    }
}

// The second run must overwrite kd.ini.kdz: an archive that kept the old entry next to the new one
// would count 2, and extracting must give the changed bytes.
TEST_F(PublishCommandTest, PublishingAgainReplacesTheArchives) {
    const QStringList args{QStringLiteral("publish"), dir.filePath(QStringLiteral("client")), QStringLiteral("-o"),
                           server()};
    ASSERT_EQ(packtest::pack(args).exitCode, 0);
    writeFile(client("kd.ini"), "changed");
    ASSERT_EQ(packtest::pack(args).exitCode, 0);

    unpack::TRAR rar;
    int entries = 0;
    rar.OnListFile = [&](unpack::TRAR&, const unpack::TRARFileItem&) { ++entries; };
    ASSERT_TRUE(rar.OpenFile(server(QStringLiteral("kd.ini.kdz"))));
    EXPECT_EQ(entries, 1);
    ASSERT_TRUE(rar.Extract(dir.filePath(QStringLiteral("out")), false));
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("out/kd.ini"))), QByteArray("changed"));
    EXPECT_FALSE(readFile(server(QStringLiteral("updater.lst"))).contains('#')); // no sections asked for
}

// Dates every archive in the server folder in 2001, so that a rewrite shows in its time.
void backdateArchives(const QString& server) {
    // Only *.kdz files are redated; updater.lst and the other files keep their times.
    QDirIterator it(server, {QStringLiteral("*.kdz")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        // setFileTime needs an open file, and read-only access is enough, so the bytes are not
        // touched.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        ASSERT_TRUE(
            file.setFileTime(QDateTime(QDate(2001, 1, 1), QTime(12, 0), Qt::UTC), QFileDevice::FileModificationTime));
    }
}

// Expected after the changes below: 3 packed (kd.ini changed, new.txt added, empty.bin because its
// archive no longer matches the list), 1 reused (big.dat, whose date alone moved) and 1 left
// behind (the removed Mixed Case.txt).
TEST_F(PublishCommandTest, RepublishingPacksOnlyNewAndChangedFilesAndLeavesTheRestAsTheyAre) {
    const QStringList args{QStringLiteral("publish"), dir.filePath(QStringLiteral("client")), QStringLiteral("-o"),
                           server()};
    ASSERT_EQ(packtest::pack(args).exitCode, 0);
    backdateArchives(server());
    // Kept to show later that the reused archive's bytes did not change either.
    const QByteArray bigArchive = readFile(server(QStringLiteral("data/sub/big.dat.kdz")));

    writeFile(client("kd.ini"), "changed");                             // changed
    writeFile(client("data/new.txt"), "new");                           // added
    QFile::remove(client("Data2/Mixed Case.txt"));                      // removed: its archive stays
    writeFile(server(QStringLiteral("data/empty.bin.kdz")), "damaged"); // the list's archive MD5 no longer holds
    // Same bytes, another date: the archive stays, the list takes the new date.
    QFile big(client("data/sub/big.dat"));
    ASSERT_TRUE(big.open(QIODevice::ReadOnly));
    ASSERT_TRUE(big.setFileTime(QDateTime(QDate(2020, 6, 1), QTime(8, 0), Qt::UTC), QFileDevice::FileModificationTime));

    const packtest::RunResult run = packtest::pack(args);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("packed 3 files")) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("reused 1 unchanged archives")) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("left behind 1 archives")) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("\\Data2\\Mixed Case.txt")) << run.out.toStdString();

    // An archive counts as rewritten once its time is no longer the backdated one.
    const QDateTime old(QDate(2001, 1, 1), QTime(12, 0), Qt::UTC);
    const struct {
        const char* archive;
        bool rewritten;
    } archives[] = {{"data/sub/big.dat.kdz", false},
                    {"Data2/Mixed Case.txt.kdz", false},
                    {"kd.ini.kdz", true},
                    {"data/empty.bin.kdz", true},
                    {"data/new.txt.kdz", true}};
    for (const auto& a : archives) {
        SCOPED_TRACE(a.archive);
        const QFileInfo info(server(QLatin1String(a.archive)));
        ASSERT_TRUE(info.isFile());
        EXPECT_EQ(info.lastModified().toUTC() == old, !a.rewritten);
    }
    EXPECT_EQ(readFile(server(QStringLiteral("data/sub/big.dat.kdz"))), bigArchive);

    // The new list describes every file as it is now and every archive it names.
    filelist::TFileList list(true);
    ASSERT_TRUE(list.LoadFromFile(server(QStringLiteral("updater.lst"))).ok());
    // Four entries: the removed file has left the list, although its archive stays on the server.
    ASSERT_EQ(list.Count(), 4);
    EXPECT_EQ(list.GetId(QStringLiteral("\\Data2\\Mixed Case.txt")), -1);
    for (int i = 0; i < list.Count(); ++i) {
        const filelist::TFileRecord& record = list.GetItemByID(i)->Content;
        SCOPED_TRACE(record.Name.toStdString());
        const QString relative = record.Name.mid(1).replace(QLatin1Char('\\'), QLatin1Char('/'));
        EXPECT_EQ(record.Hash, filelist::GetFileMD5(dir.filePath(QStringLiteral("client/") + relative)).digest);
        EXPECT_EQ(record.HashPacked, filelist::GetFileMD5(server(relative + QStringLiteral(".kdz"))).digest);
        // big.dat's entry carries its new 2020 date even though its archive was reused.
        EXPECT_EQ(record.Date, platform::DayCount::fromDateTime(
                                   QFileInfo(dir.filePath(QStringLiteral("client/") + relative)).lastModified()));
    }
}

// Bytes of three kinds: random (nothing to gain), random over 16 symbols (only the coding of
// byte frequencies gains) and words (repeats gain).
QByteArray sampleBytes(const char* kind, int size) {
    // The fixed seed gives the same bytes on every run, so the expected methods stay the same.
    QRandomGenerator random(27);
    QByteArray bytes;
    while (bytes.size() < size) {
        const quint32 value = random.generate();
        if (qstrcmp(kind, "random") == 0)
            bytes.append(char(value));
        else if (qstrcmp(kind, "symbols") == 0)
            bytes.append(char('A' + value % 16));
        else
            bytes.append(QByteArray("alpha beta gamma delta epsilon zeta eta theta iota kappa ").mid(value % 50, 6));
    }
    // Word pieces are added up to six bytes at a time and can run past the size, so left() cuts
    // the result to exactly `size`.
    return bytes.left(size);
}

// What rar recorded for the file in `archive`: its method ("-m3") and dictionary ("-md=8m").
QString rarListing(const QString& archive) {
    QProcess rar;
    // `rar lt` prints the technical listing of the archive, and the output is read once the
    // process has finished.
    rar.start(QStringLiteral("rar"), {QStringLiteral("lt"), archive});
    rar.waitForFinished();
    return QString::fromLocal8Bit(rar.readAllStandardOutput());
}

QString packMethod(const QString& archive) {
    const QString listing = rarListing(archive);
    const qsizetype at = listing.indexOf(QStringLiteral(" -m"));
    // Takes the three characters after the first " -m", for example "-m3" from "... -m3 -md=8m",
    // and returns an empty string when there is none.
    return at < 0 ? QString() : listing.mid(at + 1, 3);
}

// The dictionary in KiB, or -1.
qint64 packDictionaryKiB(const QString& archive) {
    static const QRegularExpression dictionary(QStringLiteral(" -md=(\\d+)([kmg])"));
    const QRegularExpressionMatch match = dictionary.match(rarListing(archive));
    if (!match.hasMatch())
        return -1;
    const QString unit = match.captured(2);
    // The unit letter becomes a shift into KiB: "8m" gives 8 << 10 = 8192, "k" keeps the number as
    // it is, and "g" shifts it by 20.
    const int shift = unit == QLatin1String("k") ? 0 : unit == QLatin1String("m") ? 10 : 20;
    return match.captured(1).toLongLong() << shift;
}

TEST_F(PublishCommandTest, PacksSeveralFilesAtOnceEachByWhatItsBytesAllow) {
    const struct {
        const char* name;
        const char* kind;
        int size;
        const char* method;
    } files[] = {{"media/intro.pak", "random", 300000, "-m0"},
                 {"media/voice.bin", "symbols", 300000, "-m1"},
                 {"text/quests.txt", "words", 300000, "-m3"},
                 {"text/short.txt", "words", 3000, "-m3"},
                 // Larger than the dictionary rar may use.
                 {"media/music.bin", "symbols", 9 << 20, "-m1"}};
    // Five files with different contents, so each one should get the method its bytes allow.
    for (const auto& f : files)
        writeFile(client(f.name), sampleBytes(f.kind, f.size));

    // A rar that notes how many of its kind run when it starts.
    const QString runs = dir.filePath(QStringLiteral("runs"));
    QDir().mkpath(runs);
    const QString wrapper = dir.filePath(QStringLiteral("bin/rar"));
    // Each run creates its own run.<pid> folder, counts the run.* folders present and appends that
    // count, waits 0.3 s so that overlapping runs see each other, then calls the real rar and
    // passes on its exit code.
    writeFile(wrapper, QStringLiteral("#!/bin/sh\nmkdir %1/run.$$\nls %1 | grep -c '^run' >>%1/counts\nsleep 0.3\n"
                                      "%2 \"$@\"; code=$?\nrmdir %1/run.$$\nexit $code\n")
                           .arg(runs, QStandardPaths::findExecutable(QStringLiteral("rar")))
                           .toLocal8Bit());
    QFile::setPermissions(wrapper, QFile::permissions(wrapper) | QFile::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The wrapper's folder goes first on PATH, so the tool finds the wrapper before the real rar.
    environment.insert(QStringLiteral("PATH"),
                       QFileInfo(wrapper).path() + QLatin1Char(':') + environment.value(QStringLiteral("PATH")));
    const packtest::RunResult run = packtest::run(
        packtest::buildDir() + QStringLiteral("/kaldoria-pack"),
        {QStringLiteral("publish"), dir.filePath(QStringLiteral("client")), QStringLiteral("-o"), server()}, {},
        environment);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();

    const QList<QByteArray> counts = readFile(runs + QStringLiteral("/counts")).split('\n');
    // The largest count is the most rar runs seen at the same time. With an idealThreadCount of 8
    // and five table entries, the expected value is 5.
    const int most = std::accumulate(counts.begin(), counts.end(), 0,
                                     [](int m, const QByteArray& line) { return std::max(m, line.toInt()); });
    EXPECT_EQ(most, std::min(QThread::idealThreadCount(), int(std::size(files))));
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        const QString archive = server(QLatin1String(f.name) + QStringLiteral(".kdz"));
        EXPECT_EQ(packMethod(archive), QLatin1String(f.method));
        // Unpacking allocates the whole dictionary: it stays small for big files too.
        const qint64 dictionary = packDictionaryKiB(archive);
        EXPECT_GT(dictionary, 0);
        // 8 << 10 KiB is 8 MiB, which is less than music.bin's 9 MiB.
        EXPECT_LE(dictionary, 8 << 10);
    }
    // A successful run leaves no staging .publishing file in media/.
    EXPECT_TRUE(QDir(server(QStringLiteral("media"))).entryList({QStringLiteral("*.publishing")}).isEmpty());
}

// The progress line on a terminal (made by script(1)), and none with --quiet.
TEST_F(PublishCommandTest, ShowsProgressOnATerminalUnlessQuiet) {
    // The paths are single-quoted because script hands the command to a shell.
    const QString command = packtest::buildDir() + QStringLiteral("/kaldoria-pack publish '") +
                            dir.filePath(QStringLiteral("client")) + QStringLiteral("' -o '") + server() +
                            QLatin1Char('\'');
    // script runs the command on a pseudo-terminal, passes its exit code through (-e) and writes
    // its typescript to /dev/null, so the tool's terminal output comes back as script's own
    // output.
    const packtest::RunResult shown =
        packtest::run(QStringLiteral("script"), {QStringLiteral("-qfec"), command, QStringLiteral("/dev/null")});
    ASSERT_EQ(shown.exitCode, 0) << shown.out.toStdString();
    // Four files and 3.0 MiB in total: big.dat alone is 3 MiB, and the others are a few bytes
    // each.
    EXPECT_TRUE(shown.out.contains("4/4 files, 3.0 MiB of 3.0 MiB")) << shown.out.toStdString();

    const packtest::RunResult quiet =
        packtest::run(QStringLiteral("script"),
                      {QStringLiteral("-qfec"), command + QStringLiteral(" --quiet"), QStringLiteral("/dev/null")});
    ASSERT_EQ(quiet.exitCode, 0) << quiet.out.toStdString();
    // --quiet drops the progress line but keeps the closing summary.
    EXPECT_FALSE(quiet.out.contains(" files, ")) << quiet.out.toStdString();
    EXPECT_TRUE(quiet.out.contains("published 4 files")) << quiet.out.toStdString();
}

TEST_F(PublishCommandTest, RelativeFoldersAreTakenFromTheWorkingFolder) {
    // The third argument, dir.path(), is the working folder, so "client" and "server" resolve
    // below the temporary folder.
    const packtest::RunResult run = packtest::run(
        packtest::buildDir() + QStringLiteral("/kaldoria-pack"),
        {QStringLiteral("publish"), QStringLiteral("client"), QStringLiteral("-o"), QStringLiteral("server")},
        dir.path());
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    filelist::TFileList list(true);
    ASSERT_TRUE(list.LoadFromFile(server(QStringLiteral("updater.lst"))).ok());
    EXPECT_EQ(list.Count(), 4);
    EXPECT_EQ(list.GetItemByName(QStringLiteral("\\kd.ini"))->Content.HashPacked,
              filelist::GetFileMD5(server(QStringLiteral("kd.ini.kdz"))).digest);
}

TEST_F(PublishCommandTest, WarnsAboutNamesDifferingOnlyInCaseAndEmptyFoldersAndStillPublishes) {
    // This name differs from the fixture's Data2/Mixed Case.txt only in case.
    writeFile(client("data2/mixed case.txt"), "other");
    QDir().mkpath(client("empty"));
    // outer holds nothing but an empty folder, and both folders get a warning.
    QDir().mkpath(client("outer/inner"));
    const packtest::RunResult run = packtest::pack(
        {QStringLiteral("publish"), dir.filePath(QStringLiteral("client")), QStringLiteral("-o"), server()});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(server(QStringLiteral("updater.lst.kdz"))));

    // Every stderr line must carry the warning prefix, and the line count must equal the four
    // expected texts, so no other warning or error slips in.
    const QStringList warnings = QString::fromUtf8(run.err).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : warnings)
        EXPECT_TRUE(line.startsWith(QStringLiteral("kaldoria-pack publish: warning: "))) << line.toStdString();
    const char* expected[] = {
        "'Data2/Mixed Case.txt' and 'data2/mixed case.txt' differ only in case",
        "empty folder 'empty'",
        "empty folder 'outer'",
        "empty folder 'outer/inner'",
    };
    for (const char* text : expected)
        EXPECT_TRUE(run.err.contains(text)) << text << "\n" << run.err.toStdString();
    EXPECT_EQ(warnings.size(), std::size(expected)) << run.err.toStdString();
}

TEST_F(PublishCommandTest, RefusesWhatCannotWork) {
    const QString clientDir = dir.filePath(QStringLiteral("client"));
    // An empty folder used as the whole PATH leaves no rar to find.
    QDir().mkpath(dir.filePath(QStringLiteral("empty-path")));
    const struct {
        const char* what;
        QStringList args;
        QString path;
        int exitCode;
        const char* message;
    } cases[] = {
        {"rar missing",
         {QStringLiteral("publish"), clientDir, QStringLiteral("-o"), server()},
         dir.filePath(QStringLiteral("empty-path")),
         1,
         "'rar' program was not found"},
        {"server inside the client",
         {QStringLiteral("publish"), clientDir, QStringLiteral("-o"), client("www")},
         {},
         1,
         "must not lie inside"},
        {"unknown required file",
         {QStringLiteral("publish"), clientDir, QStringLiteral("-o"), server(), QStringLiteral("--required"),
          QStringLiteral("nothing.dat")},
         {},
         1,
         "nothing.dat"},
        {"deletion outside the client",
         {QStringLiteral("publish"), clientDir, QStringLiteral("-o"), server(), QStringLiteral("--delete"),
          QStringLiteral("../x")},
         {},
         1,
         "../x"},
        {"no server folder", {QStringLiteral("publish"), clientDir}, {}, 1, "option -o is required"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // A null path keeps the inherited PATH; only the missing-rar case replaces it.
        if (!c.path.isNull())
            environment.insert(QStringLiteral("PATH"), c.path);
        const packtest::RunResult run =
            packtest::run(packtest::buildDir() + QStringLiteral("/kaldoria-pack"), c.args, {}, environment);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
        // No refused case gets as far as writing updater.lst.
        EXPECT_FALSE(QFileInfo::exists(server(QStringLiteral("updater.lst"))));
    }
}

} // namespace
