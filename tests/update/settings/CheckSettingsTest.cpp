/*
 * Tests that CheckSettings::applyFrom sets the check level from its first text and the hash thread
 * count from its second, keeping the previous value of either when its text is not recognised.
 */
#include "update/settings/CheckSettings.h"

#include <gtest/gtest.h>

using kaldoria::update::CheckSettings;

TEST(CheckSettingsTest, UnknownTextsKeepThePreviousValue) {
    CheckSettings check;
    check.applyFrom(QStringLiteral("MEDIUM: SIZE & DATE"), QStringLiteral("ssd"));
    EXPECT_EQ(check.checkLevel, 1);
    EXPECT_EQ(check.hashThreadCount, 3);
    // "floppy" is not recognised, so the 3 threads from "ssd" stay.
    check.applyFrom(QStringLiteral("Light: Previous List"), QStringLiteral("floppy"));
    EXPECT_EQ(check.checkLevel, 0);
    EXPECT_EQ(check.hashThreadCount, 3);
    // "deep" is not recognised, so the level stays 0 while "HDD" gives one thread.
    check.applyFrom(QStringLiteral("deep"), QStringLiteral("HDD"));
    EXPECT_EQ(check.checkLevel, 0);
    EXPECT_EQ(check.hashThreadCount, 1);
}
