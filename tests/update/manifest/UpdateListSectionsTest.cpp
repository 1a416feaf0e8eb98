/*
 * Tests UpdateListSections::split, which sorts the lines of an update list into file lines, then
 * required names after a "#" marker, then names to delete after an "@" marker. Names in the two
 * name lists come back trimmed and lowercased, and blank lines are dropped. Any name that climbs
 * out of the client folder, carries a drive, or reaches the top-level updater folder goes into
 * refused instead of its section. Two helpers, nameAfterHash and nameField, pull the name out of a
 * single file line.
 */
#include "update/manifest/UpdateListSections.h"

#include <gtest/gtest.h>

using kaldoria::update::UpdateListSections;

namespace {

// Builds a file line of the shape split expects: 32 hash characters and a bar, then the name, then
// further bar-separated fields. Only the prefix and the name matter to these tests.
QString fileLine(const char* name) {
    return QStringLiteral("0123456789ABCDEF0123456789ABCDEF|") + QString::fromUtf8(name) +
           QStringLiteral("|5|0000000000000000|00000000000000000000000000000000");
}

} // namespace

TEST(UpdateListSectionsTest, SplitsTheThreeSectionsAndSkipsBlankLines) {
    const QStringList lines = {fileLine("\\a.dat"),
                               QString(),
                               QStringLiteral("   "),
                               fileLine("\\System\\B.dat"),
                               QStringLiteral("  # required"),
                               QStringLiteral(" \\System\\B.DAT "),
                               QString(),
                               QStringLiteral("@ delete"),
                               QStringLiteral("\\Old.txt")};
    // The two empty lines and the spaces-only line drop out. " \System\B.DAT " becomes
    // "\system\b.dat" and "\Old.txt" becomes "\old.txt", while file lines keep their case. Markers
    // still count with leading spaces or trailing words.
    const UpdateListSections s = UpdateListSections::split(lines);
    EXPECT_EQ(s.fileLines, (QStringList{fileLine("\\a.dat"), fileLine("\\System\\B.dat")}));
    EXPECT_EQ(s.requiredNames, QStringList{QStringLiteral("\\system\\b.dat")});
    EXPECT_EQ(s.deleteNames, QStringList{QStringLiteral("\\old.txt")});
    EXPECT_TRUE(s.refused.isEmpty());
}

TEST(UpdateListSectionsTest, WithoutMarkersEverythingIsFileLinesOrRequired) {
    // Before a "#" line, a line starting with "@" is a file line like any other.
    const QString atLine = QStringLiteral("@123456789ABCDEF0123456789ABCDEF|\\b.dat|1||");
    // No "#" has been seen yet, so the "@" line stays a file line, unchanged.
    EXPECT_EQ(UpdateListSections::split({fileLine("\\a"), atLine}).fileLines, (QStringList{fileLine("\\a"), atLine}));
    // A bare "#" with no "@" after it: every later line is a required name, and the delete list
    // stays empty.
    const UpdateListSections s =
        UpdateListSections::split({QStringLiteral("#"), QStringLiteral("\\a"), QStringLiteral("\\b")});
    EXPECT_EQ(s.requiredNames, (QStringList{QStringLiteral("\\a"), QStringLiteral("\\b")}));
    EXPECT_TRUE(s.deleteNames.isEmpty());
}

TEST(UpdateListSectionsTest, RefusesHostileNamesInEverySection) {
    const QStringList lines = {fileLine("\\..\\evil.dll"),
                               fileLine("\\good.dat"),
                               fileLine("C:\\x.dat"),
                               fileLine("\\Updater\\OldList.lst"),
                               fileLine("\\data\\updater\\ok.dat"),
                               fileLine("\\.\\updater\\trust.state"),
                               fileLine("\\./updater/x.dat"),
                               fileLine("\\.\\.\\UPDATER\\indexes\\a.kdc"),
                               QStringLiteral("#"),
                               QStringLiteral("\\..\\..\\etc\\passwd"),
                               QStringLiteral("\\updater\\kaldoria.ini"),
                               QStringLiteral("\\.\\updater\\oldlist.lst"),
                               QStringLiteral("@"),
                               QStringLiteral("/etc/hosts"),
                               QStringLiteral("\\keep\\..\\..\\x"),
                               QStringLiteral("\\updater\\kaldoria.lock"),
                               QStringLiteral("\\.\\updater\\Kaldoria.lock"),
                               QStringLiteral("\\.//updater\\trust.state")};
    const UpdateListSections s = UpdateListSections::split(lines);
    EXPECT_EQ(s.fileLines, (QStringList{fileLine("\\good.dat"), fileLine("\\data\\updater\\ok.dat")}));
    EXPECT_TRUE(s.requiredNames.isEmpty());
    EXPECT_TRUE(s.deleteNames.isEmpty());
    EXPECT_EQ(s.refused.size(), 14);
}

TEST(UpdateListSectionsTest, NameAfterHashSkipsThe33Characters) {
    // Leading spaces are skipped before the 33 characters of hash and bar, and the name ends at
    // the next bar.
    EXPECT_EQ(UpdateListSections::nameAfterHash(QStringLiteral("  ") + fileLine("\\dir\\f.dat")),
              QStringLiteral("\\dir\\f.dat"));
    // nameField takes the text between the first and second bar, however long the first field is.
    EXPECT_EQ(UpdateListSections::nameField(QStringLiteral("short|\\n.dat|1")), QStringLiteral("\\n.dat"));
}
