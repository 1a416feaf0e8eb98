/*
 * Builds an update-server folder for tests. Files are kept in a map keyed by list name, filled
 * through addFile or file(). publish packs each file into a RAR archive with the rar program, then
 * writes the file list, bzip2-compressed with a replaced head, as updater.lst.kdz. listLines has
 * to run after the archives exist, since each line holds the MD5 of its archive read back from
 * disk.
 */
#include "UpdateServerFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <bzlib.h>
#include <cstring>

namespace kaldoria::testsupport {

namespace {

bool writeFile(const QString& path, const QByteArray& bytes) {
    // Makes missing parent folders, so a nested list name like \a\b.dat can be written.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

void UpdateServerFolder::addFile(const QString& name, const QByteArray& content, double date) {
    // operator[] creates the entry, or replaces content and date of an existing one while keeping
    // its other fields.
    File& f = m_files[name];
    f.content = content;
    f.date = date;
}

QString UpdateServerFolder::md5(const QByteArray& bytes) {
    // 32 upper-case hex digits.
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toUpper());
}

QByteArray UpdateServerFolder::noise(int size, quint32 seed) {
    QRandomGenerator generator(seed);
    // A seeded generator gives the same bytes for the same seed; only the low byte of each 32-bit
    // value is kept.
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& byte : bytes)
        byte = static_cast<char>(generator.generate() & 0xFF);
    return bytes;
}

QString UpdateServerFolder::dateField(double date) {
    quint64 bits = 0;
    // Copies the double's raw bit pattern into an integer, written as 16 upper-case hex digits:
    // 1.0 gives 3FF0000000000000, 0 gives sixteen zeros.
    std::memcpy(&bits, &date, sizeof bits);
    return QString::number(bits, 16).toUpper().rightJustified(16, QLatin1Char('0'));
}

QString UpdateServerFolder::serverPath(const QString& name) {
    // Drops the first character, the separator a list name starts with, then turns backslashes
    // into slashes.
    QString path = name.mid(1);
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path;
}

bool UpdateServerFolder::packFile(const QString& bareName, const QByteArray& content, const QString& archivePath,
                                  bool stored) {
    QTemporaryDir staging;
    // The staged file keeps the bare name, so with -ep the archive stores it without any folder.
    const QString source = staging.filePath(bareName);
    if (!writeFile(source, content))
        return false;
    QDir().mkpath(QFileInfo(archivePath).path());
    // QFile::rename does not overwrite, so an existing archive is removed before the move.
    QFile::remove(archivePath);
    // rar names its archive after the given name; pack under a plain name and move it.
    const QString rarName = staging.filePath(QStringLiteral("packed.rar"));
    QProcess rar;
    rar.setWorkingDirectory(staging.path());
    // As kaldoria-pack publish packs: without a quick-open record.
    QStringList arguments{QStringLiteral("a"), QStringLiteral("-y"), QStringLiteral("-idq"), QStringLiteral("-ep"),
                          QStringLiteral("-qo-")};
    if (stored)
        arguments << QStringLiteral("-m0");
    rar.start(QStringLiteral("rar"), arguments << rarName << source);
    // Waits up to a minute; a timeout or a nonzero exit code makes packFile, and so publish, fail.
    if (!rar.waitForFinished(60000) || rar.exitCode() != 0)
        return false;
    return QFile::rename(rarName, archivePath);
}

QByteArray UpdateServerFolder::packList(const QByteArray& text) {
    // Input size plus 1% plus 1024 bytes, room for bzip2 output even from text that does not
    // compress. length comes back as the bytes actually written.
    QByteArray packed(text.size() + text.size() / 100 + 1024, '\0');
    unsigned int length = static_cast<unsigned int>(packed.size());
    // Block size 9, verbosity 0, work factor 0 (the library default).
    BZ2_bzBuffToBuffCompress(packed.data(), &length, const_cast<char*>(text.constData()),
                             static_cast<unsigned int>(text.size()), 9, 0, 0);
    packed.truncate(length);
    // Overwrites the first five bytes of the bzip2 output with "KDZ!!".
    packed.replace(0, 5, QByteArrayLiteral("KDZ!!"));
    return packed;
}

QStringList UpdateServerFolder::listLines(const QString& folder) const {
    QStringList lines;
    for (auto it = m_files.cbegin(); it != m_files.cend(); ++it) {
        const File& f = it.value();
        // A missing archive reads as empty, so its line gets the hash of no bytes rather than an
        // error.
        QString packedHash = md5(readFile(folder + QLatin1Char('/') + serverPath(it.key()) + QStringLiteral(".kdz")));
        if (f.lowerCasePackedHash)
            packedHash = packedHash.toLower();
        const QString hash = f.hashOverride.isEmpty() ? md5(f.content) : f.hashOverride;
        // Format hash|name|size|date|packed hash. E.g. a 3-byte file with date 0 gives
        // "<md5>|\a.dat|3|0000000000000000|<archive md5>".
        lines << hash + QLatin1Char('|') + it.key() + QLatin1Char('|') + QString::number(f.content.size()) +
                     QLatin1Char('|') + dateField(f.date) + QLatin1Char('|') + packedHash;
    }
    lines += m_rawLines;
    // #required is written whenever @delete follows, even with no required names, so @delete
    // always comes after it.
    if (!m_required.isEmpty() || !m_delete.isEmpty()) {
        lines << QStringLiteral("#required");
        lines += m_required;
    }
    if (!m_delete.isEmpty()) {
        lines << QStringLiteral("@delete");
        lines += m_delete;
    }
    return lines;
}

bool UpdateServerFolder::publish(const QString& folder) const {
    for (auto it = m_files.cbegin(); it != m_files.cend(); ++it) {
        const QString archive = folder + QLatin1Char('/') + serverPath(it.key()) + QStringLiteral(".kdz");
        if (!packFile(QFileInfo(serverPath(it.key())).fileName(), it.value().content, archive, it.value().stored))
            return false;
    }
    // Lines joined with CRLF plus a final CRLF, in the local 8-bit encoding.
    const QByteArray text = listLines(folder).join(QStringLiteral("\r\n")).toLocal8Bit() + "\r\n";
    return writeFile(folder + QStringLiteral("/updater.lst.kdz"), packList(text));
}

} // namespace kaldoria::testsupport
