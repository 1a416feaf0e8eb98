#include "update/install/PartialDownloads.h"

#include "filelist/TFileList.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSet>

namespace kaldoria::update {

namespace {

const QString kPrefix = QStringLiteral("$part.");

QString stemOf(const QString& name) {
    const QByteArray key = filelist::TFileList::KeyOf(name).toUtf8();
    return kPrefix + QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Md5).toHex()) +
           QStringLiteral(".kdz");
}

} // namespace

QString PartialDownloads::packedPath(const QString& workFolder, const QString& name) {
    return workFolder + QLatin1Char('/') + stemOf(name);
}

int PartialDownloads::removeUnwanted(const QString& workFolder, const QStringList& wanted,
                                     const QStringList& resumable) {
    QSet<QString> kept;
    for (const QString& name : wanted)
        kept.insert(stemOf(name));
    const QDir folder(workFolder);
    const QStringList files = folder.entryList({kPrefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden);
    // A download cut short keeps its control file; a packed file without one (fetched whole, or
    // left by a kill after it was unpacked) is of no use to a later run.
    for (const QString& name : resumable) {
        const QString stem = stemOf(name);
        if (files.contains(stem + QStringLiteral(".resume")))
            kept.insert(stem);
    }
    int removed = 0;
    for (const QString& file : files) {
        // "$part.<hex>.kdz" and what the engine keeps beside it.
        const QString stem = file.left(kPrefix.size() + 32 + 4);
        if (!kept.contains(stem) && QFile::remove(folder.filePath(file)))
            ++removed;
    }
    return removed;
}

} // namespace kaldoria::update
