/*
 * Keeps a numbered record of each publication in the server's publish-history folder and reads the
 * records back in order. entries() scans the folder for .lst names of six or more digits, pairs
 * each with the .chunks path of the same number, and sorts them by number. add() builds on
 * entries(): it compares the newest record with the new one and writes the next number. takeLock()
 * turns a failed lock attempt into a message.
 */
#include "PublishHistory.h"

#include "OutputFile.h"

#include "update/manifest/ServerLayout.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace kaldoria::pack {

namespace {

constexpr int kNumberDigits = 6;

// Pads the number with zeros to six digits, so numbered(42, ".lst") gives "000042.lst"; numbers of
// seven digits or more are written as they are.
QString numbered(int number, const char* suffix) {
    return QStringLiteral("%1%2").arg(number, kNumberDigits, 10, QLatin1Char('0')).arg(QLatin1String(suffix));
}

} // namespace

PublishHistory::PublishHistory(const QString& server)
    : m_folder(QDir(server).filePath(update::ServerLayout::publishHistory())) {}

std::vector<PublishHistory::Entry> PublishHistory::entries() const {
    // Six digits or more, so "1000000.lst" still matches, while names such as "42.lst" or
    // "abc.lst" are skipped.
    static const QRegularExpression listName(QStringLiteral("^(\\d{%1,})\\.lst$").arg(kNumberDigits));
    std::vector<Entry> found;
    for (const QString& name : QDir(m_folder).entryList({QStringLiteral("*.lst")}, QDir::Files)) {
        const QRegularExpressionMatch match = listName.match(name);
        if (!match.hasMatch())
            continue;
        const int number = match.captured(1).toInt();
        // The chunks path is built from the number, not found on disk, so it can name a file that
        // does not exist.
        found.push_back({number, QDir(m_folder).filePath(name), QDir(m_folder).filePath(numbered(number, ".chunks"))});
    }
    // A numeric sort puts 999999 before 1000000; a sort by name would reverse them.
    std::sort(found.begin(), found.end(), [](const Entry& a, const Entry& b) { return a.number < b.number; });
    return found;
}

QString PublishHistory::add(const QByteArray& listText, const QStringList& chunks) const {
    const std::vector<Entry> earlier = entries();
    // One chunk path per line with a trailing newline, so ["a", "b"] gives "a\nb\n". No chunks
    // gives empty bytes, which matches a missing .chunks file read through value_or.
    const QByteArray chunkLines = chunks.isEmpty() ? QByteArray() : chunks.join(QLatin1Char('\n')).toLatin1() + '\n';
    // Publishing the same version again records nothing: it would push the version before it
    // out of the ones prune keeps.
    QString unread;
    // A list file that cannot be read yields no value, so it never equals listText and the
    // publication is recorded.
    if (!earlier.empty() && readInputFile(earlier.back().list, unread) == listText &&
        readInputFile(earlier.back().chunks, unread).value_or(QByteArray()) == chunkLines)
        return {};
    // Follows the newest number: with records 1 to 3 the new one is 4, and gaps are never reused.
    const int number = earlier.empty() ? 1 : earlier.back().number + 1;
    if (!QDir().mkpath(m_folder))
        return QStringLiteral("cannot create %1").arg(m_folder);
    // The chunk file goes first. entries() finds records only by their .lst name, so any record it
    // finds already has its chunk file.
    if (!chunkLines.isEmpty()) {
        if (const QString error = writeOutputFile(QDir(m_folder).filePath(numbered(number, ".chunks")), chunkLines);
            !error.isEmpty())
            return error;
    }
    return writeOutputFile(QDir(m_folder).filePath(numbered(number, ".lst")), listText);
}

QString PublishHistory::lockFile() const {
    return QDir(m_folder).filePath(QStringLiteral("lock"));
}

QString PublishHistory::takeLock(platform::FolderLock& lock) const {
    if (lock.acquire(0) == platform::FolderLock::Result::Held)
        return {};
    // An empty error text from the lock means another holder has it. The message then names the
    // folder above the history folder.
    return lock.errorText().isEmpty()
               ? QStringLiteral("another publish or prune is working on %1").arg(QFileInfo(m_folder).path())
               : lock.errorText();
}

} // namespace kaldoria::pack
