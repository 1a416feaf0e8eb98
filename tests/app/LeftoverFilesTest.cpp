/*
 * Tests that LeftoverFiles::removeFrom deletes only the temporary files a killed run leaves in a
 * client folder. The helpers create empty files and list every file below a folder as sorted
 * relative paths. The test then compares what remains with what should stay, and checks the count
 * that removeFrom returns.
 */
#include "app/LeftoverFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using kaldoria::app::LeftoverFiles;

namespace {

// Creates the parent folders first, then an empty file. ASSERT_TRUE in a void helper ends only
// this helper, not the test.
void touch(const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

QStringList filesBelow(const QString& folder) {
    QStringList found;
    // Hidden is needed because most leftovers start with a dot. The iterator also lists files
    // through the folder link below the client.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(folder).relativeFilePath(it.next());
    // Sorted so the comparison with the expected list does not depend on iteration order.
    found.sort();
    return found;
}

} // namespace

// The temporary files of a killed run go; the client's own files, look-alikes outside the
// work folder, and whatever a link leads to stay.
TEST(LeftoverFiles, RemovesOnlyTheLauncherTemporaries) {
    QTemporaryDir root;
    const QString client = root.filePath(QStringLiteral("client"));
    const QString outside = root.filePath(QStringLiteral("outside"));
    const QStringList leftovers = {
        QStringLiteral(".k3j9x0a1.kaldoria-part"),
        QStringLiteral("Ströme/.zz.kaldoria-part"),
        QStringLiteral("system/deep/.q.kaldoria-part"),
        QStringLiteral("updater/$tmp.kdz"),
        QStringLiteral("updater/$tmp.12.kdz"),
        QStringLiteral("updater/_part_0.tmp"),
        QStringLiteral("updater/_part_12.tmp"),
        QStringLiteral("updater/Kaldoria.ini.aB3dE9"),
        QStringLiteral("updater/OldList.lst.Qx12zz"),
        QStringLiteral("updater.lst.0Ab9Zz"),
        QStringLiteral("updater/ChunklessServer.txt.k2Lm9Q"),
    };
    // Look-alikes of the leftover names: the same endings in other folders, names without a
    // suffix, and other suffixes.
    const QStringList kept = {
        QStringLiteral("Kaldoria"),
        QStringLiteral("kd.exe"),
        QStringLiteral("system/.kaldoria-part"),
        QStringLiteral("system/data.kaldoria-part.pak"),
        QStringLiteral("system/$tmp.kdz"),
        QStringLiteral("system/_part_1.tmp"),
        QStringLiteral("updater/Kaldoria.ini"),
        QStringLiteral("updater/Kaldoria.lock"),
        QStringLiteral("updater/OldList.lst"),
        QStringLiteral("updater/OldList.lst.bak"),
        QStringLiteral("updater/ChunklessServer.txt"),
        QStringLiteral("updater/_part_x.tmp"),
        QStringLiteral("updater/updater.lst.000000"),
        QStringLiteral("Kaldoria.ini.aB3dE9"),
        QStringLiteral("updater.lst"),
    };
    for (const QString& name : leftovers + kept)
        touch(client + QLatin1Char('/') + name);
    touch(outside + QStringLiteral("/.linked.kaldoria-part"));
    // A folder link and a file link, both leading outside the client.
    ASSERT_TRUE(QFile::link(outside, client + QStringLiteral("/linked")));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/.linked.kaldoria-part"),
                            client + QStringLiteral("/.link.kaldoria-part")));

    // Only the listed leftovers count; neither link adds to the total.
    EXPECT_EQ(LeftoverFiles::removeFrom(client), leftovers.size());
    // The file link stays although its name looks like a leftover.
    QStringList expected = kept + QStringList{QStringLiteral(".link.kaldoria-part")};
    expected.sort();
    QStringList remaining = filesBelow(client);
    // The outside file seen through the folder link, not a file of the client itself.
    remaining.removeAll(QStringLiteral("linked/.linked.kaldoria-part"));
    EXPECT_EQ(remaining, expected);
    EXPECT_TRUE(QFile::exists(outside + QStringLiteral("/.linked.kaldoria-part")));
}
