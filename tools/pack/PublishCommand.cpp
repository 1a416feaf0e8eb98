/*
 * Runs the publish subcommand. It first checks the arguments, the required and deletion names, the
 * client folder and the signing setup, all before the server folder is touched. It then takes the
 * folder lock and reads the folder's existing list, so that archives it still describes are
 * reused. The remaining files are packed with rar in parallel into staging, and chunks are cut
 * optionally. The signature, the packed list and the plain list are written through the same
 * staging, and then everything is committed. After the commit the list is recorded in the publish
 * history for prune. Stale chunk indexes are dropped when chunks are off, and the command reports
 * what was packed, reused and left behind.
 */
#include "ArchiveBatch.h"
#include "Bzip2Compress.h"
#include "ChunkPublisher.h"
#include "ClientFolderCheck.h"
#include "CommandArguments.h"
#include "CommandReport.h"
#include "ManifestSigner.h"
#include "OutputFile.h"
#include "PackCommands.h"
#include "PublishHistory.h"
#include "PublishProgress.h"
#include "PublishStaging.h"
#include "PublishedList.h"

#include "filelist/TFileList.h"
#include "platform/FolderLock.h"
#include "platform/TextCodec.h"
#include "update/manifest/ServerLayout.h"
#include "update/report/ByteSizeText.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTextStream>

#include <algorithm>
#include <memory>
#include <optional>

// kaldoria-pack publish: turns a game client folder into an update server folder.
namespace kaldoria::pack {

using update::ServerLayout;

namespace {

constexpr char kUsage[] =
    "Usage: kaldoria-pack publish CLIENT_DIR -o SERVER_DIR [--required FILE]... [--delete FILE]...\n"
    "                             [--chunks] [--sign NAME.key [--expires DAYS] [--next-key FILE.pub]...]\n"
    "                             [--quiet]\n\n"
    "Makes an update server folder from a game client folder, or brings one up to date. Every\n"
    "file of the client becomes a RAR archive holding it (made with the 'rar' program, several\n"
    "at once, storing what does not compress) at its relative path plus \".kdz\"; \"updater.lst\"\n"
    "lists every file (MD5, name, size, date, MD5 of its archive) and \"updater.lst.kdz\" is the\n"
    "list packed for the launcher. A file that the folder's list already describes, with its\n"
    "archive as listed, keeps that archive untouched: only new and changed files are packed.\n"
    "Serve the folder with any web server. Warns about client files whose names differ only in\n"
    "case and about folders that hold no file.\n\n"
    "  --required FILE  a client file that launchers check at every start (repeatable)\n"
    "  --delete FILE    a file that launchers delete from the client folder (repeatable)\n"
    "  --chunks         also cut every file into content-defined chunks, store each chunk\n"
    "                   once in \"chunks/\" (zstd) and write the file's chunk index beside its\n"
    "                   archive (PATH.kdc), so that launchers fetch only the chunks they lack;\n"
    "                   prints what a player of the version published before would fetch\n"
    "  --sign NAME.key  also write \"updater.sig\", the manifest signed with this key (from\n"
    "                   'kaldoria-pack keygen'): SHA-256 of the list and of every archive and\n"
    "                   file (and chunk index), a serial above any earlier one, and an expiry time\n"
    "  --expires DAYS   days until launchers refuse the manifest (default 30; publish again\n"
    "                   before then)\n"
    "  --next-key FILE.pub  a key that launchers trust instead of the present ones from this\n"
    "                   manifest on, to replace a key (repeatable)\n"
    "  --quiet          no progress line (it is drawn on standard error only when that is a\n"
    "                   terminal)\n";

constexpr char kCommand[] = "publish";

// Replaces the start of the bzip2 stream in the packed list; the launcher restores it.
constexpr char kListMark[] = {'K', 'D', 'Z', '0', '1'};

using filelist::TFileList;

// "data/x.dat", "\data\x.dat" or "data\x.dat" as a list name: "\data\x.dat". Nothing for a
// name that leaves the client folder or that the list format cannot hold.
std::optional<QString> listName(QString name) {
    // Both separators become backslashes. Splitting with SkipEmptyParts drops leading, trailing
    // and doubled separators, so "data//x.dat/" gives the parts "data" and "x.dat".
    name.replace(QLatin1Char('/'), QLatin1Char('\\'));
    const QStringList parts = name.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    // A "." or ".." part is refused, so a name can neither climb out of the client folder nor name
    // a file in two ways. Refusing ":" also refuses drive-letter names such as "C:\x.dat".
    if (parts.isEmpty() || parts.contains(QStringLiteral("..")) || parts.contains(QStringLiteral(".")) ||
        name.contains(QLatin1Char(':')) || name.contains(QLatin1Char('|')))
        return std::nullopt;
    // The leading backslash is always added, so "\data\x.dat" and "data/x.dat" give the same list
    // name.
    return QLatin1Char('\\') + parts.join(QLatin1Char('\\'));
}

bool isInside(const QString& folder, const QString& outer) {
    // A "/" is appended to both paths so that "/srv/game2" does not count as inside "/srv/game". A
    // folder equal to `outer` does count as inside it.
    const QString inner = QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) + QLatin1Char('/');
    return inner.startsWith(QDir::cleanPath(QFileInfo(outer).absoluteFilePath()) + QLatin1Char('/'));
}

// The values of a repeatable option in the order given.
QStringList valuesInOrder(const CommandArguments& parsed, const QString& option) {
    QStringList values = parsed.options.values(option);
    // The reversal gives the values in command-line order. That order is kept in the list sections
    // and for the next keys.
    std::reverse(values.begin(), values.end());
    return values;
}

// The packed list: bzip2 at the largest block size with the first five bytes replaced.
std::optional<QByteArray> packList(const QByteArray& list) {
    std::optional<QByteArray> packed = compressBzip2(list);
    if (!packed)
        return std::nullopt;
    // Overwrites the first five bytes in place, so the packed list keeps its length.
    packed->replace(0, qsizetype(sizeof kListMark), QByteArray(kListMark, sizeof kListMark));
    return packed;
}

// The files of `client` (sub-folders included, symbolic links skipped), relative to it, sorted.
QStringList clientFiles(const QString& client) {
    QStringList files;
    // Hidden files are published like any other file. Symbolic links are neither listed nor
    // descended into.
    QDirIterator it(client, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(client).relativeFilePath(it.next());
    // Sorting fixes the order of the jobs, and so of the list, whatever order the file system
    // returns.
    files.sort();
    return files;
}

// Cuts the files of `client` that `list` names into chunks for `server`, staging their indexes,
// gives the chunks they name in `named` and prints what that cost and saves; the error message,
// or empty.
QString publishChunks(const QString& client, const TFileList& list, const QString& server, PublishStaging& staging,
                      QStringList& named) {
    // The publisher stages its indexes through the same staging, so they are committed together
    // with the archives and the lists.
    ChunkPublisher publisher(server, staging);
    for (int i = 0; i < list.Count(); ++i) {
        const filelist::TFileRecord& record = list.GetItemByID(i)->Content;
        const QString relative = ServerLayout::relativePath(record.Name);
        // The size is read at the path where the archive lies now. A newly packed archive lies
        // under its staged name until the commit, and a reused one lies at its final path.
        const qint64 archiveSize =
            QFileInfo(staging.current(QDir(server).filePath(ServerLayout::archiveOf(record.Name)))).size();
        if (const QString error =
                publisher.publish(QDir(client).filePath(relative), relative, record.Hash, archiveSize);
            !error.isEmpty())
            return error;
    }
    for (const QString& warning : publisher.warnings())
        commandWarning(kCommand, warning);
    // These chunk names go into the publish history, so that prune keeps them while this list is
    // among the kept ones.
    named = publisher.namedChunks();
    QTextStream out(stdout);
    for (const QString& line : publisher.summary())
        out << line << "\n";
    return {};
}

// What a publication did with the client's files, for the operator.
struct PackSummary {
    int packed = 0;
    qint64 packedBytes = 0;  // of the client files packed
    qint64 archiveBytes = 0; // of their new archives
    int reused = 0;
    QStringList leftBehind; // names the folder's earlier list had and the new one has not
};

// Packs the `files` of `client` for `server` on every core, reusing the archives that the
// folder's current list `listed` still describes, stages the new archives in `staging` and
// lists them in `list`; the error message, or empty. The progress line is drawn unless `quiet`.
QString packClient(const QString& rarProgram, const QString& client, const QStringList& files, const QString& server,
                   const TFileList& listed, bool quiet, PublishStaging& staging, TFileList& list,
                   PackSummary& summary) {
    std::vector<ArchiveJob> jobs;
    qint64 bytes = 0;
    for (const QString& relative : files) {
        const std::optional<QString> name = listName(relative);
        // The names come from clientFiles() and so hold no "." or ".." part; only ":" or "|" can
        // lead here. The whole publication stops before rar runs at all.
        if (!name)
            return QStringLiteral("%1: a name with \"|\" or \":\" cannot stand in the file list").arg(relative);
        ArchiveJob job{*name, QDir(client).filePath(relative),
                       QDir(server).filePath(relative + ServerLayout::archiveSuffix()), std::nullopt};
        // A record from the folder's current list lets the batch keep the archive when the file
        // and the archive still match it.
        if (const filelist::TFileItem* item = listed.GetItemByName(*name))
            job.listed = item->Content;
        // The total size feeds the progress line.
        bytes += QFileInfo(job.file).size();
        jobs.push_back(std::move(job));
    }
    std::vector<ArchiveJob::Outcome> outcomes;
    {
        PublishProgress progress(int(jobs.size()), bytes, quiet);
        outcomes = ArchiveBatch::run(jobs, rarProgram, [&](int files, qint64 done) { progress.show(files, done); });
    }
    // Every staged archive is handed to staging before the first error is returned, even those of
    // jobs that succeeded. Staging then accounts for every file written under a staged name.
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        if (!outcomes[i].staged.isEmpty())
            staging.addFile(jobs[i].archive);
    }
    // Only the first failure in job order is reported, even when several jobs failed.
    const auto failed =
        std::find_if(outcomes.begin(), outcomes.end(), [](const auto& o) { return !o.error.isEmpty(); });
    if (failed != outcomes.end())
        return failed->error;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        const ArchiveJob::Outcome& outcome = outcomes[i];
        // An empty staged name marks an archive kept from the earlier publication.
        if (outcome.staged.isEmpty()) {
            ++summary.reused;
        } else {
            ++summary.packed;
            summary.packedBytes += outcome.record.Size;
            summary.archiveBytes += outcome.packedSize;
        }
        const filelist::TFileRecord& r = outcome.record;
        // Reused and newly packed files alike enter the new list, so it names every client file,
        // in the sorted order of `files`.
        list.AddItemSimple(r.Name, r.Hash, r.HashPacked, r.Size, r.Date);
    }
    for (int i = 0; i < listed.Count(); ++i) {
        const QString& name = listed.GetItemByID(i)->Content.Name;
        // A negative id means the new list lacks the name. The file's archive stays on the server
        // until prune removes it.
        if (list.GetId(name) < 0)
            summary.leftBehind << name;
    }
    return {};
}

void printSummary(const PackSummary& summary) {
    // Example: with 13 names left behind, the first 10 are printed, followed by ", ...".
    constexpr qsizetype kNamesShown = 10;
    QTextStream out(stdout);
    out << "packed " << summary.packed << " files (" << update::byteSizeText(double(summary.packedBytes)) << " into "
        << update::byteSizeText(double(summary.archiveBytes)) << "), reused " << summary.reused
        << " unchanged archives\n";
    if (!summary.leftBehind.isEmpty())
        out << "left behind " << summary.leftBehind.size()
            << " archives that the list no longer names, until 'kaldoria-pack prune': "
            << summary.leftBehind.mid(0, kNamesShown).join(QStringLiteral(", "))
            << (summary.leftBehind.size() > kNamesShown ? ", ..." : "") << "\n";
}

} // namespace

int runPublish(const QStringList& args) {
    const QString required = QStringLiteral("--required");
    const QString deletion = QStringLiteral("--delete");
    const QString sign = QStringLiteral("--sign");
    const QString expires = QStringLiteral("--expires");
    const QString nextKey = QStringLiteral("--next-key");
    const QString chunks = QStringLiteral("--chunks");
    const QString quiet = QStringLiteral("--quiet");
    CommandArguments parsed = CommandArguments::parse(
        args, {QStringLiteral("-o"), required, deletion, sign, expires, nextKey}, {chunks, quiet});
    if (parsed.help)
        return commandUsage(kUsage);
    const QString server = parsed.required(QStringLiteral("-o"));
    if (parsed.error.isEmpty() && parsed.positional.size() != 1)
        parsed.error = QStringLiteral("give exactly one CLIENT_DIR");
    const bool signing = parsed.options.contains(sign);
    const bool chunked = parsed.flags.contains(chunks);
    // --expires or --next-key without --sign is an error, not something silently ignored.
    if (parsed.error.isEmpty() && !signing && (parsed.options.contains(expires) || parsed.options.contains(nextKey)))
        parsed.error = QStringLiteral("--expires and --next-key go with --sign");
    const QString keyPath = signing ? parsed.required(sign) : QString();
    bool expiryRead = true;
    // Only the parse is checked here. The range of 1 to kLongestExpiryDays is enforced by
    // ManifestSigner::prepare().
    const qint64 expiryDays = parsed.options.contains(expires) ? parsed.required(expires).toLongLong(&expiryRead)
                                                               : ManifestSigner::kDefaultExpiryDays;
    if (parsed.error.isEmpty() && !expiryRead)
        parsed.error = QStringLiteral("--expires takes a number of days");
    if (!parsed.error.isEmpty())
        return commandFailed(kCommand, parsed.error + QStringLiteral("\n\n") + QString::fromLatin1(kUsage));

    if (!QFileInfo(parsed.positional.first()).isDir())
        return commandFailed(kCommand, QStringLiteral("%1 is not a folder").arg(parsed.positional.first()));
    // Absolute, so that the client's files are named the same from here and from rar's folder.
    const QString client = QFileInfo(parsed.positional.first()).absoluteFilePath();
    // A server folder inside the client, or the same folder, would have its archives and lists
    // picked up by clientFiles() as client files on the next run. Example: client "/g" with server
    // "/g/out".
    if (isInside(server, client))
        return commandFailed(kCommand, QStringLiteral("the server folder must not lie inside the client folder"));
    // Searches PATH. The check runs before any name is examined, so a missing rar fails early.
    const QString rarProgram = QStandardPaths::findExecutable(QStringLiteral("rar"));
    if (rarProgram.isEmpty())
        return commandFailed(kCommand, QStringLiteral("the 'rar' program was not found on PATH; it packs the client "
                                                      "files (Debian: apt-get install rar, from non-free)"));

    // The names of the two extra sections are checked before any work is done.
    QStringList requiredNames;
    QStringList deletionNames;
    for (const QString& name : valuesInOrder(parsed, required)) {
        const std::optional<QString> listed = listName(name);
        // A required name must exist as a file in the client. Deletion names below are checked
        // only for their form, since they name files launchers remove.
        if (!listed || !QFileInfo(QDir(client).filePath(ServerLayout::relativePath(*listed))).isFile())
            return commandFailed(kCommand, QStringLiteral("required file %1 is not a file of the client").arg(name));
        requiredNames << *listed;
    }
    for (const QString& name : valuesInOrder(parsed, deletion)) {
        const std::optional<QString> listed = listName(name);
        if (!listed)
            return commandFailed(kCommand, QStringLiteral("%1 does not name a file inside the client").arg(name));
        deletionNames << *listed;
    }

    // The keys and the serial are settled before the server folder is touched.
    std::optional<ManifestSigner> signer;
    if (signing) {
        QString error;
        // prepare() reads any updater.sig already in the folder. This happens before the lock is
        // taken and before mkpath, so a failing key or manifest leaves the folder as it was.
        signer = ManifestSigner::prepare(keyPath, expiryDays, valuesInOrder(parsed, nextKey), server, error);
        if (!signer)
            return commandFailed(kCommand, error);
    }

    const QStringList files = clientFiles(client);
    // An empty client folder is refused, since it would publish an empty list.
    if (files.isEmpty())
        return commandFailed(kCommand, QStringLiteral("%1 holds no files").arg(client));
    for (const QString& warning : checkClientFolder(client, files))
        commandWarning(kCommand, warning);

    // One publish or prune at a time on a folder.
    const PublishHistory history(server);
    // The lock lives until runPublish returns, so it covers the packing, the commit and the
    // history record.
    platform::FolderLock lock(history.lockFile());
    if (const QString busy = history.takeLock(lock); !busy.isEmpty())
        return commandFailed(kCommand, busy);
    QString error;
    std::unique_ptr<TFileList> listed = readPublishedList(QDir(server).filePath(ServerLayout::list()), error);
    if (!listed) {
        // An unreadable or missing list is only a warning. An empty list then stands in, so no
        // archive is reused.
        commandWarning(kCommand, error + QStringLiteral("; every file is packed anew"));
        listed = std::make_unique<TFileList>(true);
        error.clear();
    }
    TFileList list(true);
    // mkpath also succeeds for a folder that already exists.
    if (!QDir().mkpath(server))
        return commandFailed(kCommand, QStringLiteral("cannot create %1").arg(server));
    PackSummary summary;
    PublishStaging staging;
    if (const QString error = packClient(rarProgram, client, files, server, *listed, parsed.flags.contains(quiet),
                                         staging, list, summary);
        !error.isEmpty())
        return commandFailed(kCommand, error);
    QStringList chunksNamed;
    // Chunks are cut after packing, because the archive sizes they are given come from the staged
    // archives.
    if (chunked) {
        if (const QString error = publishChunks(client, list, server, staging, chunksNamed); !error.isEmpty())
            return commandFailed(kCommand, error);
    }

    QStringList lines;
    // The list in the format of TFileList, followed by the optional sections.
    list.SaveToStrings(&lines);
    // The required names follow a "#" line, the deletion names an "@" line after it.
    if (!requiredNames.isEmpty() || !deletionNames.isEmpty())
        lines << QString(ServerLayout::kRequiredMark) << requiredNames;
    if (!deletionNames.isEmpty())
        lines << QString(ServerLayout::kDeletionMark) << deletionNames;
    // The same bytes are packed, hashed into the manifest, written as the plain list and recorded
    // in the history.
    const QByteArray text = platform::TextCodec::encodeLines(lines);
    const std::optional<QByteArray> packed = packList(text);
    if (!packed)
        return commandFailed(kCommand, QStringLiteral("cannot compress the file list"));
    // The signature before the packed list, and the plain list (which only publish and prune
    // read) last: PublishStaging::commit() says why.
    if (signer) {
        const trust::Result<QByteArray> manifest =
            signer->manifest(text, list, client, chunked, [&](const QString& path) { return staging.current(path); });
        if (!manifest.ok())
            return commandFailed(kCommand, manifest.error());
        // `error` was cleared after any unreadable list, so it is empty here unless this write
        // fails.
        error = staging.writeLast(QDir(server).filePath(ServerLayout::signature()), manifest.value());
    }
    // Each step runs only when the one before succeeded. commit() runs only after all three files
    // are staged.
    if (error.isEmpty())
        error = staging.writeLast(QDir(server).filePath(ServerLayout::packedList()), *packed);
    if (error.isEmpty())
        error = staging.writeLast(QDir(server).filePath(ServerLayout::list()), text);
    if (error.isEmpty())
        error = staging.commit();
    if (!error.isEmpty())
        return commandFailed(kCommand, error);
    // Prune keeps what this list and its chunks name for players still updating to it.
    if (const QString unrecorded = history.add(text, chunksNamed); !unrecorded.isEmpty())
        commandWarning(kCommand, unrecorded + QStringLiteral("; the folder is published, but prune does not know "
                                                             "this list: run it with a larger --keep"));
    if (!chunked) {
        // Without --chunks, any indexes that a chunked publication left beside these files'
        // archives are removed. A count above zero is reported.
        if (const int removed = ChunkPublisher::removeIndexes(server, files); removed > 0)
            commandWarning(kCommand, QStringLiteral("removed %1 chunk indexes of an earlier publication with --chunks; "
                                                    "launchers fetch these files whole until you publish with --chunks")
                                         .arg(removed));
    }
    printSummary(summary);
    QTextStream(stdout) << "published " << list.Count() << " files to " << server << "\n";
    // An unsigned publication leaves an existing updater.sig untouched, so the operator is warned
    // that it no longer matches the list.
    if (signer)
        QTextStream(stdout) << "signed them in updater.sig, serial " << signer->serial() << "\n";
    else if (QFileInfo::exists(QDir(server).filePath(QStringLiteral("updater.sig"))))
        commandWarning(kCommand, QStringLiteral("updater.sig is left from a signed publication and no longer matches "
                                                "the list; launchers that trust a key refuse this folder until you "
                                                "publish it with --sign"));
    // Warnings do not change the exit code; reaching here always returns 0.
    return 0;
}

} // namespace kaldoria::pack
