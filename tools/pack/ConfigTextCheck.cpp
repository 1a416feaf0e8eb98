/*
 * Walks the decoded lines of a configuration text, remembering the section named by the latest
 * bracketed header, and checks each "url" entry of "updateservers" against the address the
 * launcher would really use, with a slash added and the path encoded, collecting one warning per
 * difference.
 */
#include "ConfigTextCheck.h"

#include "net/PathSegments.h"
#include "platform/TextCodec.h"
#include "startup/ConfigLine.h"
#include "startup/tConfigData.h"

namespace kaldoria::pack {

using platform::TextCodec;
using startup::ConfigLine;

QStringList checkConfigText(const QString& file, const QByteArray& text) {
    QStringList warnings;
    QString section;
    const QStringList lines = TextCodec::decodeLines(text);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = TextCodec::trimControls(lines[i]);
        if (line.startsWith(u'[')) {
            section = ConfigLine::headerSection(line);
            continue;
        }
        const std::optional<startup::ConfigEntry> entry = ConfigLine::entry(line);
        // Lines before any header have an empty section and are skipped. A section lasts until the
        // next header line.
        if (section != u"updateservers" || !entry || entry->key != u"url")
            continue;
        const QString address = TextCodec::trimControls(entry->value);
        const QString lineNumber = QString::number(i + 1);
        // Any change that UpdateServerBase makes to the address is reported as the missing
        // trailing "/".
        if (startup::tConfigData::UpdateServerBase(address) != address)
            warnings << u"%1 line %2: update server address '%3' does not end with '/'; launchers add it"_qs.arg(
                file, lineNumber, address);
        if (const QString sent = net::encodeAddressPath(address); sent != address)
            warnings << u"%1 line %2: update server address '%3' holds characters a URL may not carry; launchers "
                        u"send it as '%4'"_qs.arg(file, lineNumber, address, sent);
    }
    return warnings;
}

} // namespace kaldoria::pack
