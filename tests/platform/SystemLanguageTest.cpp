#include "platform/SystemLanguage.h"

#include <gtest/gtest.h>

namespace kaldoria::platform {

// A locale names its language by identifier where the table knows it, by its language alone
// for another country, and by nothing at all otherwise, so that the configuration's first
// language is used rather than English.
TEST(SystemLanguageTest, LocaleNamesGiveTheirLanguageOrNone) {
    const struct {
        const char* locale;
        int id;
    } cases[] = {{"en_US", 1033}, {"de_AT", 3079}, {"de_LU", 1031}, {"pt_BR", 1046}, {"pt", 2070},
                 {"C", 1033},     {"POSIX", 1033}, {"sw_KE", 0},    {"eo", 0},       {"", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(languageIdOfLocale(QString::fromLatin1(c.locale)), c.id) << c.locale;
}

} // namespace kaldoria::platform
