/*
 * Reads and writes the trust state kept in the work folder as a small text file: a header line, a
 * "serial N" line, then one "key <base64>" line per next key, each line ending in a newline. read
 * gives an empty state when no file exists and refuses as damaged any file that breaks this
 * layout, so that nothing half-read is used. write produces the same layout, so read accepts what
 * write made.
 */
#include "update/signing/TrustState.h"

#include "platform/FileSync.h"
#include "platform/PlantedLinks.h"

#include <QFile>
#include <QSaveFile>

namespace kaldoria::update {

namespace {

constexpr QByteArrayView kHeader("kaldoria-trust-state 1");
// The second line: this text, then the serial number.
constexpr QByteArrayView kSerialPrefix("serial ");
// The read takes at most one byte past this bound, so a larger file is caught without reading it
// whole.
constexpr qint64 kLargestFile = 64 * 1024;

trust::Result<TrustState> damaged(const QString& path, const QString& why) {
    return trust::Result<TrustState>::failure(path + QStringLiteral(" is damaged: ") + why);
}

} // namespace

trust::Result<TrustState> TrustState::read(const QString& path) {
    // A link planted at the state's name is not the launcher's state: it goes, unread.
    platform::PlantedLinks::removeLink(path);
    QFile file(path);
    if (!file.exists())
        return TrustState{};
    if (!file.open(QIODevice::ReadOnly))
        return trust::Result<TrustState>::failure(path + QStringLiteral(": ") + file.errorString());
    const QByteArray text = file.read(kLargestFile + 1);
    if (text.size() > kLargestFile)
        return damaged(path, QStringLiteral("too large"));
    const QList<QByteArray> lines = text.split('\n');
    // Splitting on newlines leaves an empty last piece only when the text ends in a newline:
    // "header\nserial 5\n" gives three pieces, a state with no keys.
    if (lines.size() < 3 || lines.first() != kHeader || !lines.last().isEmpty())
        return damaged(path, QStringLiteral("no header or no final line end"));
    TrustState state;
    bool read = false;
    const QByteArray serial = lines.at(1);
    if (serial.startsWith(kSerialPrefix))
        state.serial = serial.mid(kSerialPrefix.size()).toLongLong(&read);
    // A missing prefix, text that is not a number, or a negative number all leave the state
    // refused.
    if (!read || state.serial < 0)
        return damaged(path, QStringLiteral("no serial"));
    // Key lines run from the third piece to the one before the empty last piece, and one bad line
    // refuses the whole file; messages count lines from 1.
    for (qsizetype i = 2; i + 1 < lines.size(); ++i) {
        const QByteArray& line = lines.at(i);
        const auto raw = QByteArray::fromBase64Encoding(line.mid(4), QByteArray::AbortOnBase64DecodingErrors);
        if (!line.startsWith("key ") || !raw)
            return damaged(path, QStringLiteral("line %1").arg(i + 1));
        trust::Result<trust::TrustedKey> key = trust::TrustedKey::fromRaw(*raw);
        if (!key.ok())
            return damaged(path, QStringLiteral("line %1: ").arg(i + 1) + key.error());
        state.nextKeys.push_back(std::move(key).value());
    }
    return state;
}

QString TrustState::write(const QString& path) const {
    QByteArray text = kHeader.toByteArray() + '\n' + kSerialPrefix.toByteArray() + QByteArray::number(serial) + '\n';
    for (const trust::TrustedKey& key : nextKeys)
        text += "key " + key.raw().toBase64() + '\n';
    // QSaveFile writes through a symbolic link; a link planted at the state's name goes first.
    platform::PlantedLinks::removeLink(path);
    QSaveFile file(path);
    // On any failure an empty string is never returned, so callers tell success by an empty
    // result.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !platform::commitToDisk(file))
        return path + QStringLiteral(": ") + file.errorString();
    return {};
}

} // namespace kaldoria::update
