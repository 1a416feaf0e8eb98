/*
 * Checks that ShownTextTranslator carries a line already on screen from the interface texts it
 * snapshotted with remember() into the texts now in the global InterfaceTexts table. Each test
 * fills that table, has a translator call remember(), changes the table and then compares
 * translate() on sample lines with the expected rewrites. The order matters: remember() must run
 * while the old language is in the table, and translate() after the new one has been written.
 */
#include "ui/mainwindow/ShownTextTranslator.h"

#include <gtest/gtest.h>

namespace kaldoria::mainwindow {

using startup::InterfaceTexts;
using startup::TextEntry;

namespace {

// Writes one entry of the global table, indexed by the enum's numeric value; at() throws rather
// than writing past the end.
void setText(TextEntry entry, const char* text) {
    InterfaceTexts.at(static_cast<size_t>(entry)) = QString::fromUtf8(text);
}

} // namespace

TEST(ShownTextTranslatorTest, StatusLinesAreRewrittenFromTheSameTextOfTheNewLanguage) {
    // Starts from an empty table so entries left by an earlier test cannot match or leak into the
    // expected lines.
    InterfaceTexts.fill(QString());
    setText(TextEntry::UpdateFinished, "Update");
    setText(TextEntry::NothingToUpdate, "Update finished");
    setText(TextEntry::DownloadingPrefix, "Downloading ");
    setText(TextEntry::TotalPrefix, "Total: ");
    setText(TextEntry::FilesFailed, "%1 of %2 files failed");
    setText(TextEntry::DiskFull, "Disk full");
    setText(TextEntry::LanguageLabel, "Language");
    // The snapshot is taken here, so every line in the cases below is read against these English
    // texts.
    ShownTextTranslator translator;
    translator.remember();

    // DiskFull is not overwritten, so the table still holds "Disk full" and a line built from it
    // comes back unchanged.
    setText(TextEntry::UpdateFinished, "Aktualisiert");
    setText(TextEntry::NothingToUpdate, "Fertig");
    setText(TextEntry::DownloadingPrefix, "Lade ");
    setText(TextEntry::TotalPrefix, "Gesamt: ");
    setText(TextEntry::FilesFailed, "%2 Dateien, %1 fehlgeschlagen");
    setText(TextEntry::LanguageLabel, "Sprache");
    // Disk full: the new language leaves it out, the old text stays in the table.

    const std::pair<const char*, const char*> cases[] = {
        {"Update finished", "Fertig"}, // the longest text that makes the line wins
        {"Update", "Aktualisiert"},
        {"Downloading data/a.pak", "Lade data/a.pak"},
        {"Total: 42%", "Gesamt: 42%"},
        {"3 of 7 files failed", "7 Dateien, 3 fehlgeschlagen"},
        {"Disk full: 2 MB", "Disk full: 2 MB"},
        {"Language", "Language"}, // not a status text
        {"", ""},
    };
    // "3 of 7 files failed" is matched against "%1 of %2 files failed" with %1=3 and %2=7, then
    // rebuilt in the reordered German form as "7 Dateien, 3 fehlgeschlagen".
    for (const auto& [shown, expected] : cases)
        EXPECT_EQ(translator.translate(QString::fromUtf8(shown)), QString::fromUtf8(expected)) << shown;
}

// The failure texts that a language leaves out are the launcher's English defaults: a line
// written from one is carried into a language that has the text, and back, line by line and
// after a prefix.
TEST(ShownTextTranslatorTest, FailureLinesFromTheEnglishDefaultsFollowTheLanguage) {
    // Only TotalPrefix is set, so every failure text is empty and the English defaults stand in
    // for them.
    InterfaceTexts.fill(QString());
    setText(TextEntry::TotalPrefix, "Total: ");
    ShownTextTranslator english;
    english.remember();
    setText(TextEntry::TotalPrefix, "Gesamt: ");
    setText(TextEntry::FilesFailed, "%1 Dateien fehlen.");
    setText(TextEntry::DiskFull, "Voll: %1 gebraucht, %2 frei.");
    setText(TextEntry::UpdateIncomplete, "Unvollständig.");
    // This snapshot holds the German texts, and is used below to translate lines back.
    ShownTextTranslator german;
    german.remember();

    // The singular "1 file could not be updated." is also recognised; multi-line messages are
    // rewritten line by line, and any trailing path line is kept as it is.
    const std::pair<const char*, const char*> toGerman[] = {
        {"Total: 173 files could not be updated.", "Gesamt: 173 Dateien fehlen."},
        {"1 file could not be updated.\n\\a.dat", "1 Dateien fehlen.\n\\a.dat"},
        {"The disk is full: 2.0 MiB needed, 12 KiB free.\n3 files could not be updated.",
         "Voll: 2.0 MiB gebraucht, 12 KiB frei.\n3 Dateien fehlen."},
        {"The update is incomplete: the game may not run as it should.", "Unvollständig."},
    };
    for (const auto& [shown, expected] : toGerman)
        EXPECT_EQ(english.translate(QString::fromUtf8(shown)), QString::fromUtf8(expected)) << shown;

    // Empties the table again so the German lines go back to the English defaults, with only the
    // total prefix given.
    InterfaceTexts.fill(QString());
    setText(TextEntry::TotalPrefix, "Total: ");
    const std::pair<const char*, const char*> toEnglish[] = {
        {"Gesamt: 1 Dateien fehlen.", "Total: 1 file could not be updated."},
        {"Voll: 2.0 MiB gebraucht, 12 KiB frei.", "The disk is full: 2.0 MiB needed, 12 KiB free."},
        {"Unvollständig.", "The update is incomplete: the game may not run as it should."},
    };
    // Uses the German snapshot, so German lines are read and English defaults are written.
    for (const auto& [shown, expected] : toEnglish)
        EXPECT_EQ(german.translate(QString::fromUtf8(shown)), QString::fromUtf8(expected)) << shown;
}

} // namespace kaldoria::mainwindow
