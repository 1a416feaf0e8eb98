/*
 * Tests two parsers of bar-separated configuration text. GameLauncher::clientFolder picks a client
 * folder from "language;folder" pairs for a language, and ProxyLine::parse splits a proxy line
 * into its name, address and settings file.
 */
#include "launch/GameLauncher.h"
#include "launch/ProxyLine.h"

#include <gtest/gtest.h>

using kaldoria::launch::GameLauncher;
using kaldoria::launch::ProxyLine;

TEST(GameLauncherTest, ClientFolderFollowsTheLastMatchingPair) {
    // Blanks around fields are trimmed, so " Deutsch ; system_de " matches "Deutsch" and gives
    // "system_de".
    const QString pairs = QStringLiteral("English;system| Deutsch ; system_de ");
    EXPECT_EQ(GameLauncher::clientFolder(pairs, QStringLiteral("Deutsch")), QStringLiteral("system_de"));
    EXPECT_EQ(GameLauncher::clientFolder(pairs, QStringLiteral("English")), QStringLiteral("system"));
    // Language matching is case-sensitive: "deutsch" matches no pair and gets the first pair's
    // folder, "system".
    EXPECT_EQ(GameLauncher::clientFolder(pairs, QStringLiteral("deutsch")), QStringLiteral("system"));
    // With duplicate languages the later pair wins.
    EXPECT_EQ(GameLauncher::clientFolder(QStringLiteral("A;one|A;two"), QStringLiteral("A")), QStringLiteral("two"));
    // Text with no ";" is taken whole as the folder.
    EXPECT_EQ(GameLauncher::clientFolder(QStringLiteral("noseparator"), QString()), QStringLiteral("noseparator"));
}

TEST(ProxyLineTest, NameAddressAndSettingsFileAreTheTrimmedFieldsBetweenBars) {
    struct Case {
        const char* line;
        const char* name;
        const char* address;
        const char* settingsFile;
    };
    const Case cases[] = {
        {"Europe|10.0.0.1| eu.ini ", "Europe", "10.0.0.1", "eu.ini"},
        {"plain.ini", "plain.ini", "", "plain.ini"},
        {" Asia | 10.0.0.2 ", "Asia", "", "10.0.0.2"},
        {"A|1.2.3.4|x|a.ini", "A", "1.2.3.4", "a.ini"},
    };
    for (const Case& c : cases) {
        const ProxyLine parsed = ProxyLine::parse(QString::fromUtf8(c.line));
        EXPECT_EQ(parsed.name, QString::fromUtf8(c.name)) << c.line;
        EXPECT_EQ(parsed.address, QString::fromUtf8(c.address)) << c.line;
        EXPECT_EQ(parsed.settingsFile, QString::fromUtf8(c.settingsFile)) << c.line;
    }
}
