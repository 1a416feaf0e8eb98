#include "CommandArguments.h"
#include "CommandReport.h"
#include "PackCommands.h"
#include "PublishHistory.h"
#include "PublishedList.h"

#include "chunks/ChunkIndex.h"
#include "chunks/ChunkStore.h"
#include "platform/FolderLock.h"
#include "update/manifest/ServerLayout.h"
#include "update/report/ByteSizeText.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTextStream>

// kaldoria-pack prune: removes from an update server folder what no recent list names.
namespace kaldoria::pack {

using update::ServerLayout;

namespace {

constexpr char kUsage[] = "Usage: kaldoria-pack prune SERVER_DIR [--keep N] [--delete]\n\n"
                          "Lists the archives (.kdz), chunk indexes (.kdc) and chunks (chunks/) of an update server\n"
                          "folder that none of the last N lists published into it names, and files an interrupted\n"
                          "publish left (.publishing), with the bytes they take;\n"
                          "with --delete, removes them, and the records of older publications in \"history/\".\n"
                          "Players still updating to one of those N versions keep finding what they fetch. The\n"
                          "folder's current list always counts among them, also when 'publish' kept no record.\n\n"
                          "  --keep N   how many of the last published lists to keep what they name (default 2)\n"
                          "  --delete   remove what is listed (without it nothing is changed)\n";

constexpr char kCommand[] = "prune";
constexpr int kDefaultKeep = 2;

// What the kept lists name, as paths relative to the server folder.
struct Kept {
    QSet<QString> files;  // archives and indexes
    QSet<QString> chunks; // below the chunk store
};

// Adds the archives and indexes that the list file `listPath` names; the error message, or empty.
QString keepListed(const QString& listPath, Kept& kept, QStringList* names = nullptr) {
    QString error;
    const std::unique_ptr<filelist::TFileList> list = readPublishedList(listPath, error);
    if (!list)
        return error;
    for (int i = 0; i < list->Count(); ++i) {
        const QString& name = list->GetItemByID(i)->Content.Name;
        kept.files << ServerLayout::archiveOf(name) << ServerLayout::indexOf(name);
        if (names)
            *names << name;
    }
    return {};
}

// Adds the chunks that the indexes in `server` of the list names `names` name; the error
// message, or empty.
QString keepIndexedChunks(const QString& server, const QStringList& names, Kept& kept) {
    for (const QString& name : names) {
        QFile file(QDir(server).filePath(ServerLayout::indexOf(name)));
        if (!file.exists())
            continue;
        if (!file.open(QIODevice::ReadOnly))
            return QStringLiteral("%1: %2").arg(file.fileName(), file.errorString());
        const trust::Result<chunks::ChunkIndex> index =
            chunks::ChunkIndex::parse(file.read(chunks::ChunkIndex::kMaxTextSize + 1));
        if (!index.ok())
            return QStringLiteral("%1: %2").arg(file.fileName(), index.error());
        for (const chunks::ChunkEntry& chunk : index.value().chunks())
            kept.chunks << chunks::ChunkStore::relativePath(chunk.digest);
    }
    return {};
}

// Adds the chunk paths listed in `path`, when it exists; the error message, or empty.
QString keepChunkList(const QString& path, Kept& kept) {
    QFile file(path);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("%1: %2").arg(path, file.errorString());
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (!line.isEmpty())
            kept.chunks << QString::fromLatin1(line);
    }
    return {};
}

// What a folder holds that prune may remove: archives (but the packed list), indexes, chunks,
// and files an interrupted publication staged (no publication runs while prune holds the lock).
bool isPrunable(const QString& relative) {
    if (relative.endsWith(ServerLayout::stagingSuffix()))
        return true;
    const QString store = ServerLayout::chunkStore() + QLatin1Char('/');
    if (relative.startsWith(store))
        return relative.endsWith(QStringLiteral(".zst"));
    return (relative.endsWith(ServerLayout::archiveSuffix()) && relative != ServerLayout::packedList()) ||
           relative.endsWith(QLatin1String(chunks::ChunkIndex::kSuffix));
}

bool isKept(const QString& relative, const Kept& kept) {
    const QString store = ServerLayout::chunkStore() + QLatin1Char('/');
    return relative.startsWith(store) ? kept.chunks.contains(relative.mid(store.size()))
                                      : kept.files.contains(relative);
}

// Removes the folders below `server` that removing files left empty, deepest first.
void removeEmptyFolders(const QString& server, const QStringList& removed) {
    QStringList folders;
    for (const QString& relative : removed) {
        for (QString folder = QFileInfo(relative).path(); folder != QStringLiteral(".");
             folder = QFileInfo(folder).path())
            folders << folder;
    }
    folders.removeDuplicates();
    std::sort(folders.begin(), folders.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    for (const QString& folder : folders)
        QDir(server).rmdir(folder); // fails, as it should, for a folder that holds anything
}

} // namespace

int runPrune(const QStringList& args) {
    const QString keepOption = QStringLiteral("--keep");
    const QString deleteFlag = QStringLiteral("--delete");
    CommandArguments parsed = CommandArguments::parse(args, {keepOption}, {deleteFlag});
    if (parsed.help)
        return commandUsage(kUsage);
    if (parsed.error.isEmpty() && parsed.positional.size() != 1)
        parsed.error = QStringLiteral("give exactly one SERVER_DIR");
    bool keepRead = true;
    const int keep = parsed.options.contains(keepOption) ? parsed.required(keepOption).toInt(&keepRead) : kDefaultKeep;
    if (parsed.error.isEmpty() && (!keepRead || keep < 1))
        parsed.error = QStringLiteral("--keep takes a number of lists, 1 or more");
    if (!parsed.error.isEmpty())
        return commandFailed(kCommand, parsed.error + QStringLiteral("\n\n") + QString::fromLatin1(kUsage));
    const bool deleting = parsed.flags.contains(deleteFlag);
    // Absolute, so that the paths found below it read relative to it.
    const QString server = QFileInfo(parsed.positional.first()).absoluteFilePath();
    const QString currentList = QDir(server).filePath(ServerLayout::list());
    if (!QFileInfo(currentList).isFile())
        return commandFailed(
            kCommand, QStringLiteral("%1 holds no %2: nothing was published there").arg(server, ServerLayout::list()));

    const PublishHistory history(server);
    platform::FolderLock lock(history.lockFile());
    if (const QString busy = history.takeLock(lock); !busy.isEmpty())
        return commandFailed(kCommand, busy);

    // The current list with the chunks of the indexes beside its archives, and the last
    // `keep` recorded publications with the chunks they recorded.
    Kept kept;
    QStringList currentNames;
    QString error = keepListed(currentList, kept, &currentNames);
    if (error.isEmpty())
        error = keepIndexedChunks(server, currentNames, kept);
    const std::vector<PublishHistory::Entry> entries = history.entries();
    const std::size_t firstKept = entries.size() > std::size_t(keep) ? entries.size() - std::size_t(keep) : 0;
    for (std::size_t i = firstKept; i < entries.size() && error.isEmpty(); ++i) {
        error = keepListed(entries[i].list, kept);
        if (error.isEmpty())
            error = keepChunkList(entries[i].chunks, kept);
    }
    if (!error.isEmpty())
        return commandFailed(kCommand, error + QStringLiteral("; nothing was removed"));

    QStringList unnamed;
    qint64 bytes = 0;
    QDirIterator it(server, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString relative = QDir(server).relativeFilePath(it.next());
        if (isPrunable(relative) && !isKept(relative, kept)) {
            unnamed << relative;
            bytes += it.fileInfo().size();
        }
    }
    unnamed.sort();

    QTextStream out(stdout);
    for (const QString& relative : unnamed) {
        if (deleting && !QFile::remove(QDir(server).filePath(relative)))
            return commandFailed(kCommand, QStringLiteral("cannot remove %1").arg(QDir(server).filePath(relative)));
        out << (deleting ? "removed " : "unnamed ") << relative << "\n";
    }
    if (deleting) {
        removeEmptyFolders(server, unnamed);
        for (std::size_t i = 0; i < firstKept; ++i) {
            QFile::remove(entries[i].list);
            QFile::remove(entries[i].chunks);
        }
    }
    out << unnamed.size() << " files that none of the last " << keep << " published lists names, "
        << update::byteSizeText(double(bytes)) << " (" << bytes
        << " bytes): " << (deleting ? "removed" : "nothing removed; give --delete to remove them") << "\n";
    if (firstKept > 0)
        out << firstKept << " older publications in " << ServerLayout::publishHistory() << "/"
            << (deleting ? ": their records removed" : ": their records go with --delete") << "\n";
    return 0;
}

} // namespace kaldoria::pack
