/*
 * Tests ClientPath, which checks that a configured name stays inside the client folder, splits
 * names into parts, and maps them onto existing files whatever their case. isConfined decides what
 * may be used at all, components gives the parts it works from, and resolve matches those parts
 * against the disk.
 */
#include "platform/ClientPath.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using kaldoria::platform::ClientPath;

namespace {

struct NameCase {
    const char* name;
    bool confined;
};

// Dots inside a part are allowed ("a..b", "c...d"). A part that is "..", "...", or ".." followed
// by a blank is refused. Absolute, drive, UNC and stream names are refused, as are tabs and names
// that come to nothing or end in ".". A leading "\." is dropped: "\.\kd.exe" is allowed.
const NameCase kNames[] = {
    {"\\system\\kd.ini", true},
    {"\\kaldoria", true},
    {"system\\data\\a.dat", true},
    {"\\a..b\\c...d", true},
    {"\\..\\outside.txt", false},
    {"\\system\\..\\..\\outside.txt", false},
    {"..", false},
    {"\\system\\.. \\x", false},
    {"\\system\\...\\x", false},
    {"/etc/passwd", false},
    {"\\\\server\\share\\x", false},
    {"//server/share", false},
    {"C:\\Windows\\x.dll", false},
    {"\\c:x", false},
    {"\\file.txt:stream", false},
    {"", false},
    {"\\", false},
    {"\\a\tb", false},
    {"\\.", false},
    {"\\system\\.", false},
    {"\\.\\kd.exe", true},
    {"\\.\\.\\", false},
};

} // namespace

TEST(ClientPathTest, RefusesEveryNameThatLeavesTheClientFolder) {
    for (const NameCase& c : kNames)
        EXPECT_EQ(ClientPath::isConfined(QString::fromUtf8(c.name)), c.confined) << c.name;
}

// Both "\" and "/" separate parts. Only empty parts and parts that are exactly "." are dropped.
TEST(ClientPathTest, ComponentsLeaveOutEmptyAndDotParts) {
    EXPECT_EQ(ClientPath::components(QStringLiteral("\\.\\updater\\trust.state")),
              (QStringList{QStringLiteral("updater"), QStringLiteral("trust.state")}));
    EXPECT_EQ(ClientPath::components(QStringLiteral("\\./updater//.\\x.dat")),
              (QStringList{QStringLiteral("updater"), QStringLiteral("x.dat")}));
    // Parts that merely start or end with a dot, such as ".hidden" and "a.", are kept.
    EXPECT_EQ(ClientPath::components(QStringLiteral(".hidden\\a.")),
              (QStringList{QStringLiteral(".hidden"), QStringLiteral("a.")}));
}

TEST(ClientPathTest, ResolvesExistingComponentsWhateverTheirCase) {
    QTemporaryDir root;
    // The folders on disk are mixed case, so the lower-case name below can only resolve by
    // matching case-insensitively.
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("System/Data")));
    QFile file(root.path() + QStringLiteral("/System/Data/Item.DAT"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    EXPECT_EQ(ClientPath::resolve(root.path(), QStringLiteral("\\system\\data\\item.dat")),
              root.path() + QStringLiteral("/System/Data/Item.DAT"));
    // Missing parts are kept as written below the last part found on disk.
    EXPECT_EQ(ClientPath::resolve(root.path(), QStringLiteral("\\SYSTEM\\new\\x.dat")),
              root.path() + QStringLiteral("/System/new/x.dat"));
}
