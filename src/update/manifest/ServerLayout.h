#pragma once

#include <QChar>
#include <QString>

namespace kaldoria::update {

// An update server's folder, as kaldoria-pack writes it and launchers read it:
//
//   updater.lst.kdz          the list, packed (bzip2)
//   updater.sig              the signed manifest of a signed folder
//   <path>.kdz               each client file's archive, at the file's own path
//   <path>.kdc               its chunk index, when the folder was published with chunks
//   chunks/ab/<sha256>.zst   the chunk store
//   history/                 kaldoria-pack's record of the lists it published (launchers never
//                            read it)
//   <name>.publishing        a file of a publication in progress, before it is renamed to <name>
//
// and, inside the list, the lines after a "#" line name required files, the lines after a
// following "@" line files to delete.
struct ServerLayout {
    static QString list() { return QStringLiteral("updater.lst"); }
    static QString packedList() { return QStringLiteral("updater.lst.kdz"); }
    static QString signature();
    static QString chunkStore();
    static QString publishHistory() { return QStringLiteral("history"); }
    // What a file of a publication in progress adds to its name until it takes its place.
    static QString stagingSuffix() { return QStringLiteral(".publishing"); }
    // What a client file's archive adds to the file's path.
    static QString archiveSuffix() { return QStringLiteral(".kdz"); }
    static constexpr QChar kRequiredMark{u'#'};
    static constexpr QChar kDeletionMark{u'@'};

    // A list name ("\data\x.dat") as a path relative to the folder ("data/x.dat").
    static QString relativePath(const QString& listName);
    // Where the file's archive and chunk index lie, relative to the folder.
    static QString archiveOf(const QString& listName);
    static QString indexOf(const QString& listName);
};

} // namespace kaldoria::update
