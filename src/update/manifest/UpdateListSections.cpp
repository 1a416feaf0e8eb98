/*
 * Walks the list's lines once, reading file lines until the required mark, required names until
 * the deletion mark, then names to delete. Every name must lie inside the client folder and
 * outside the launcher's updater folder, and lines that fail go to the refused list.
 */
#include "update/manifest/UpdateListSections.h"
#include "update/manifest/ServerLayout.h"

#include "platform/ClientPath.h"
#include "platform/TextCodec.h"

#include <QFile>

namespace kaldoria::update {

using platform::ClientPath;
using platform::TextCodec;

namespace {

enum class Section { Files, Required, Delete };

QString upToBar(const QString& text) {
    const qsizetype bar = text.indexOf(QLatin1Char('|'));
    return bar < 0 ? text : text.left(bar);
}

// A name the list may use: inside the client folder and outside the launcher's own work
// folder, whose settings, previous list, trust state and lock a list must not replace or
// delete, however the name spells its way there ("\.\updater", "\/updater").
bool isClientName(const QString& name) {
    if (!ClientPath::isConfined(name))
        return false;
    const QStringList parts = ClientPath::components(name);
    // The comparison ignores case, so "\UPDATER\x" is refused as well.
    return parts.isEmpty() || parts.first().compare(QLatin1String("updater"), Qt::CaseInsensitive) != 0;
}

} // namespace

QString UpdateListSections::nameAfterHash(const QString& line) {
    return upToBar(TextCodec::trimControls(line).mid(33));
}

QString UpdateListSections::nameField(const QString& line) {
    const qsizetype bar = line.indexOf(QLatin1Char('|'));
    // With a bar, the field is what lies between the first and second bar; without one, it is the
    // whole line.
    return bar < 0 ? line : upToBar(line.mid(bar + 1));
}

UpdateListSections UpdateListSections::split(const QStringList& lines) {
    UpdateListSections sections;
    Section section = Section::Files;
    for (const QString& line : lines) {
        const QString trimmed = TextCodec::trimControls(line);
        if (trimmed.isEmpty())
            continue;
        // Marks only move forward: an "@" line in the file section, or a "#" line in a later
        // section, is not taken as a mark.
        if (section == Section::Files && trimmed.startsWith(ServerLayout::kRequiredMark)) {
            section = Section::Required;
            continue;
        }
        if (section == Section::Required && trimmed.startsWith(ServerLayout::kDeletionMark)) {
            section = Section::Delete;
            continue;
        }
        if (section == Section::Files) {
            // Both readings of the name must pass, and a line failing either is refused whole and
            // unchanged.
            if (isClientName(nameField(line)) && isClientName(nameAfterHash(line)))
                sections.fileLines.append(line);
            else
                sections.refused.append(line);
            continue;
        }
        // Required and delete names are stored trimmed and lower-cased, and refused names take
        // that form too.
        const QString name = trimmed.toLower();
        if (!isClientName(name))
            sections.refused.append(name);
        else if (section == Section::Required)
            sections.requiredNames.append(name);
        else
            sections.deleteNames.append(name);
    }
    return sections;
}

QStringList UpdateListSections::readLines(const QString& listPath) {
    QFile file(listPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return TextCodec::decodeLines(file.readAll());
}

} // namespace kaldoria::update
