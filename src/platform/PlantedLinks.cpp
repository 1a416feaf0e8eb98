/*
 * Guards writes inside the client folder against symbolic links. foldersBetween lists the folders
 * from just below the root down to a path's parent, and the public calls test or remove links
 * among those folders or at the path itself.
 */
#include "platform/PlantedLinks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kaldoria::platform {

namespace {

// The folders from just below `root` down to the parent of `path`, outermost first; empty
// when `path` is not below `root`.
QStringList foldersBetween(const QString& root, const QString& path) {
    // The trailing "/" keeps a sibling such as "/games/client2" from passing as below
    // "/games/client".
    const QString base = QDir::cleanPath(root) + QLatin1Char('/');
    const QString full = QDir::cleanPath(path);
    QStringList folders;
    if (!full.startsWith(base))
        return folders;
    const QStringList parts = full.mid(base.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString current = QDir::cleanPath(root);
    // The last part is the file itself and is left out: root "/c" and path "/c/a/b/f" give "/c/a"
    // and "/c/a/b".
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        current += QLatin1Char('/') + parts.at(i);
        folders << current;
    }
    return folders;
}

} // namespace

bool PlantedLinks::removeLink(const QString& path) {
    // Nothing at `path`, or anything there that is not a link, counts as success.
    if (!QFileInfo(path).isSymLink())
        return true;
    return QFile::remove(path);
}

bool PlantedLinks::makeRealFolder(const QString& path) {
    if (!removeLink(path))
        return false;
    // The result of mkpath is not used; the checks below decide, and they fail when something
    // other than a folder stands at `path`.
    QDir().mkpath(path);
    const QFileInfo folder(path);
    return folder.isDir() && !folder.isSymLink();
}

bool PlantedLinks::removeLinkedFolders(const QString& root, const QString& path) {
    // Outermost first: once an outer link is gone, the folders below it no longer exist and pass
    // as link-free.
    for (const QString& folder : foldersBetween(root, path)) {
        if (!removeLink(folder))
            return false;
    }
    return true;
}

bool PlantedLinks::passesThroughLink(const QString& root, const QString& path) {
    for (const QString& folder : foldersBetween(root, path)) {
        if (QFileInfo(folder).isSymLink())
            return true;
    }
    return false;
}

} // namespace kaldoria::platform
