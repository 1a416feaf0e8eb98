#pragma once

#include <QString>

namespace kaldoria::platform {

// The system's default language as a Windows language identifier (1033 for English (United
// States), 1031 for German (Germany), ...), which is how the configuration names its
// languages. Taken from the locale; 0 when the locale names no known language, so that the
// configuration's first language is used.
int systemLanguageId();

// The identifier of a locale name ("de_AT", "pt", "C"); the untranslated C and POSIX locales
// are English (United States); 0 for a language the table does not know.
int languageIdOfLocale(const QString& localeName);

} // namespace kaldoria::platform
