/*
 * Walks the whole client folder tree, hidden files included but symbolic links not followed, and
 * deletes files with leftover names: extraction temporaries in any folder, the work-folder
 * patterns only directly in the updater folder, and the list copies only directly in the client
 * folder. Returns how many files were actually deleted.
 */
#include "app/LeftoverFiles.h"

#include "unpack/ExtractionTemporary.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

namespace kaldoria::app {

namespace {

bool isWorkFolderLeftover(const QString& name) {
    // Anchored at both ends, so "Kaldoria.ini" itself never matches but "Kaldoria.ini.a1B2c3" does
    // (a dot and exactly six letters or digits); "$tmp.kdz", "$tmp.12.kdz" and "_part_3.tmp" also
    // match.
    static const QRegularExpression pattern(QStringLiteral("^(\\$tmp(\\.\\d+)?\\.kdz|_part_\\d+\\.tmp|(Kaldoria\\.ini|"
                                                           "OldList\\.lst|ChunklessServer\\.txt)\\.[A-Za-z0-9]{6})$"));
    return pattern.match(name).hasMatch();
}

bool isClientFolderLeftover(const QString& name) {
    static const QRegularExpression pattern(QStringLiteral("^updater\\.lst\\.[A-Za-z0-9]{6}$"));
    return pattern.match(name).hasMatch();
}

} // namespace

int LeftoverFiles::removeFrom(const QString& clientFolder) {
    int removed = 0;
    // Cleaned so that it compares equal to the iterator's folder path: "client/" becomes "client",
    // and "client/updater" matches the work folder.
    const QString root = QDir::cleanPath(clientFolder);
    const QString workFolder = root + QStringLiteral("/updater");
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = it.fileName();
        const QString folder = it.fileInfo().path();
        const bool leftover = unpack::ExtractionTemporary::matches(name) ||
                              (folder == workFolder && isWorkFolderLeftover(name)) ||
                              (folder == root && isClientFolderLeftover(name));
        // A file that cannot be deleted is skipped and not counted.
        if (leftover && QFile::remove(path))
            ++removed;
    }
    return removed;
}

} // namespace kaldoria::app
