/*
 * Tests how tConfigData reads language sections from a configuration stream, then picks a language
 * and writes its texts into a 101-entry array. The fixture parses kLanguages once per test and
 * switches user language choice on. The tests check GetLanguageIdByName on that data, and check
 * LangNum, LangName and the array after SetLanguageArray, including what carries over from one
 * call to the next.
 */
#include "startup/InterfaceTexts.h"
#include "startup/tConfigData.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <array>

using namespace kaldoria::startup;

namespace {

// Three sections. English has key 7 twice (the later value wins), keys 101 and -1 outside the
// array, and values with brackets that are stripped. German has an empty 7, an entry 29 and a line
// with no key, which the tests expect in entry 0. The last section's id is no number.
const QByteArray kLanguages = "[lang=1033:English]\r\n"
                              "5=Launcher]\r\n"
                              "6=[Checking: ]\r\n"
                              "7=Fetching\r\n"
                              "7=Fetching list\r\n"
                              "101=x\r\n"
                              "-1=x\r\n"
                              "100=[last]\r\n"
                              "[lang=1031:Deutsch]\r\n"
                              "5=Starter\r\n"
                              "7=\r\n"
                              "29=Automatisch\r\n"
                              "hello\r\n"
                              "[lang=abc:Broken]\r\n"
                              "1=b\r\n";

struct Languages : ::testing::Test {
    void SetUp() override {
        QBuffer stream;
        stream.setData(kLanguages);
        stream.open(QIODevice::ReadOnly);
        data.ParseConfig(stream);
        // With choice off, SetLanguageArray ignores its id argument and uses
        // Config.DefaultLanguage, as UnknownIdsAndFixedDefaultLanguage shows.
        data.Config.UserCan_ChangeLanguage = true;
    }
    tConfigData data;
    // 101 places cover keys 0 to 100, so the data's keys 101 and -1 have no place to go.
    std::array<QString, 101> texts;
};

} // namespace

// Matching ignores case and surrounding spaces. An unknown or empty name, or one whose section id
// is no number, gives the first language's id. A config with no languages gives 0.
TEST_F(Languages, GetLanguageIdByNameFallsBackToTheFirstLanguage) {
    const struct {
        QString name;
        qint32 id;
    } cases[] = {
        {u"English"_qs, 1033},  {u"  deutsch "_qs, 1031}, {u"DEUTSCH"_qs, 1031},
        {u"Francais"_qs, 1033}, {u"Broken"_qs, 1033},     {QString(), 1033},
    };
    for (const auto& c : cases)
        EXPECT_EQ(data.GetLanguageIdByName(c.name), c.id) << c.name.toStdString();
    EXPECT_EQ(tConfigData().GetLanguageIdByName(u"English"_qs), 0);
}

TEST_F(Languages, SetLanguageArrayWritesTheChosenLanguage) {
    data.SetLanguageArray(1033, texts);
    EXPECT_EQ(data.LangNum, 1033);
    EXPECT_EQ(data.LangName, u"English"_qs);
    EXPECT_EQ(texts[5], u"Launcher"_qs);
    EXPECT_EQ(texts[6], u"Checking: "_qs);
    EXPECT_EQ(texts[7], u"Fetching list"_qs);
    EXPECT_EQ(texts[100], u"last"_qs);
    EXPECT_TRUE(texts[0].isEmpty());

    // Entries the next language leaves out or sets empty keep the previous text.
    data.SetLanguageArray(1031, texts);
    EXPECT_EQ(data.LangNum, 1031);
    EXPECT_EQ(data.LangName, u"Deutsch"_qs);
    EXPECT_EQ(texts[5], u"Starter"_qs);
    EXPECT_EQ(texts[6], u"Checking: "_qs);
    EXPECT_EQ(texts[7], u"Fetching list"_qs);
    EXPECT_EQ(texts[0], u"hello"_qs);
    EXPECT_EQ(texts[29], u"Automatisch"_qs);
    EXPECT_TRUE(texts[100].isEmpty()) << "the launcher's own entries never carry over";

    // Back to the first language: its own entries are its texts or empty (their English
    // defaults), never the German ones.
    data.SetLanguageArray(1033, texts);
    EXPECT_TRUE(texts[29].isEmpty());
    EXPECT_EQ(texts[100], u"last"_qs);
    EXPECT_EQ(texts[0], u"hello"_qs);
}

TEST_F(Languages, UnknownIdsAndFixedDefaultLanguage) {
    data.SetLanguageArray(9999, texts); // no such id: the first language
    EXPECT_EQ(data.LangName, u"English"_qs);

    data.Config.UserCan_ChangeLanguage = false;
    data.Config.DefaultLanguage = u"Deutsch"_qs;
    data.SetLanguageArray(1033, texts); // the argument is ignored
    EXPECT_EQ(data.LangName, u"Deutsch"_qs);

    data.Config.DefaultLanguage = u"Klingon"_qs;
    data.SetLanguageArray(1031, texts);
    EXPECT_EQ(data.LangName, u"English"_qs);

    // An id that is no number: LangNum 0, the texts still apply.
    data.Config.UserCan_ChangeLanguage = true;
    // Removing the first two sections leaves only the one with id abc, so it is now the first
    // language and the fallback for id 0.
    data.LanguageCollection.List.erase(data.LanguageCollection.List.begin(), data.LanguageCollection.List.begin() + 2);
    data.SetLanguageArray(0, texts);
    EXPECT_EQ(data.LangNum, 0);
    EXPECT_EQ(data.LangName, u"Broken"_qs);
    EXPECT_EQ(texts[1], u"b"_qs);
}

// Writes into the global InterfaceTexts array; with no parsed languages, neither that array nor
// LangName changes.
TEST_F(Languages, NoLanguagesChangeNothing) {
    tConfigData empty;
    empty.LangName = u"before"_qs;
    InterfaceTexts[3] = u"kept"_qs;
    empty.SetLanguageArray(1033, InterfaceTexts);
    EXPECT_EQ(empty.LangName, u"before"_qs);
    EXPECT_EQ(InterfaceTexts[3], u"kept"_qs);
    // The global array has the same 101 places as the fixture's.
    EXPECT_EQ(InterfaceTexts.size(), 101u);
}
