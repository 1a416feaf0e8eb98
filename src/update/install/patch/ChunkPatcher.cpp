/*
 * Drives chunk patches for many files at once. For each task, begin() fetches the file's chunk
 * index, plans which chunks the local copy already holds, and starts one ChunkAssembly that writes
 * the new file while the missing chunks arrive. Each fetch goes through m_hooks.fetch under a job
 * id, and fetched() uses m_jobs to route each outcome to its index or its chunk. A chunk needed by
 * several files is fetched once and kept in m_chunks with the set of tasks using it; its file is
 * removed once no user remains and no fetch is in flight. Whether the server has indexes at all is
 * learned from the first unsigned index, or from an earlier run's probe record, and tasks begun
 * meanwhile wait in m_waiting; any failure ends the patch and hands the task to fetchWhole.
 */
#include "update/install/patch/ChunkPatcher.h"
#include "update/install/patch/KeptIndex.h"

#include "chunks/ChunkCodec.h"
#include "chunks/ChunkStore.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace kaldoria::update {

namespace {

QString nameOf(const InstallTask& task) {
    // This gives the list name without its first character, for log lines.
    return task.record.Name.mid(1);
}

} // namespace

ChunkPatcher::ChunkPatcher(Hooks hooks, ChunkProbeRecord probeRecord)
    : m_hooks(std::move(hooks)), m_probeRecord(std::move(probeRecord)) {}

ChunkPatcher::~ChunkPatcher() {
    // clear() releases each patch's chunks and drops its assembly, whose destructor removes any
    // uncommitted temporary.
    for (auto& [task, patch] : m_patches)
        clear(patch);
    // Jobs whose outcome never came: their files, if the engine left any.
    for (const auto& [id, job] : m_jobs)
        QFile::remove(job.path);
}

void ChunkPatcher::begin(const InstallTask& task) {
    // Patches are keyed by task index and keep a pointer to their task, so the task must outlive
    // its patch.
    Patch& patch = m_patches[task.index];
    patch.task = &task;
    // A signed manifest says which files have an index; otherwise the first index tells.
    if (task.signedFile || m_support == Support::Present)
        return fetchIndex(patch);
    // Absent falls back with no reason, so nothing is logged per file.
    if (m_support == Support::Absent)
        return fallBack(patch, {});
    if (m_support == Support::Probing) {
        m_waiting.push_back(task.index);
        return;
    }
    // While support is still unknown, an earlier run's answer is trusted; otherwise this task's
    // index becomes the probe, and later unsigned tasks wait for it.
    if (m_probeRecord.saysChunkless()) {
        m_hooks.log(QStringLiteral("No chunk index on the server for this list (found by an earlier run): files are "
                                   "fetched whole"));
        m_support = Support::Absent;
        return fallBack(patch, {});
    }
    m_support = Support::Probing;
    fetchIndex(patch);
}

void ChunkPatcher::fetchIndex(Patch& patch) {
    const quint64 id = m_nextJob++;
    // The index is fetched beside the packed file, under the packed file's name plus the index
    // suffix.
    const QString path = patch.task->packedPath + QLatin1String(chunks::ChunkIndex::kSuffix);
    // A job without a chunk is an index job; fetched() tells the two kinds apart by this.
    m_jobs[id] = {.task = patch.task->index, .chunk = std::nullopt, .path = path};
    m_hooks.fetch({.id = id,
                   .url = patch.task->indexAddress,
                   .path = path,
                   .small = true,
                   .maxBytes = chunks::ChunkIndex::kMaxTextSize});
}

void ChunkPatcher::fetched(const download::FetchOutcome& outcome) {
    const auto found = m_jobs.find(outcome.id);
    if (found == m_jobs.end())
        return;
    // The job is copied before the erase, which would otherwise leave the iterator's job dangling.
    const Job job = found->second;
    m_jobs.erase(found);
    // Chunk outcomes are handled even for ended patches, because other files may share the chunk.
    if (job.chunk)
        return chunkArrived(*job.chunk, outcome, job.path);
    Patch& patch = m_patches[job.task];
    // The file went another way while its index was being fetched, so the index is discarded.
    if (patch.ended) {
        QFile::remove(job.path);
        return;
    }
    indexArrived(patch, outcome, job.path);
}

void ChunkPatcher::indexArrived(Patch& patch, const download::FetchOutcome& outcome, const QString& path) {
    // Only an unsigned task's index settles support, because a signed manifest already says which
    // files have an index.
    const bool probe = m_support == Support::Probing && !patch.task->signedFile;
    if (!outcome.ok()) {
        if (probe) {
            m_hooks.log(QStringLiteral("No chunk index on the server (%1): files are fetched whole")
                            .arg(outcome.failure.describe()));
            // Only a definite answer is remembered: a server that failed to answer may have chunks.
            const int status = outcome.failure.httpStatus;
            // Only a 404 or 410 status is a definite no. A timeout, for example, is not
            // remembered, so the next run probes again.
            if (outcome.failure.kind == download::DownloadFailure::Kind::HttpStatus && (status == 404 || status == 410))
                m_probeRecord.rememberChunkless();
            fallBack(patch, {});
            settleSupport(false);
            return;
        }
        return fallBack(patch, QStringLiteral("its chunk index could not be fetched: ") + outcome.failure.describe());
    }
    // Any index that arrives proves the server has indexes, even if this one then fails to read,
    // so the waiting tasks fetch theirs.
    if (probe)
        settleSupport(true);
    const QString refusal = readIndex(patch, path);
    // The index file is removed whether it was read or refused; on success its bytes live on in
    // indexText.
    QFile::remove(path);
    if (!refusal.isEmpty())
        return fallBack(patch, refusal);
    plan(patch);
}

QString ChunkPatcher::readIndex(Patch& patch, const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("its chunk index cannot be read: ") + file.errorString();
    // The size is checked before readAll, so an oversized file is never read into memory.
    if (file.size() > chunks::ChunkIndex::kMaxTextSize)
        return QStringLiteral("its chunk index is larger than any index can be");
    const QByteArray bytes = file.readAll();
    const InstallTask& task = *patch.task;
    if (task.signedFile && trust::Sha256::of(bytes) != task.signedFile->index)
        return QStringLiteral("its chunk index is not the one the signed manifest names");
    trust::Result<chunks::ChunkIndex> index = chunks::ChunkIndex::parse(bytes);
    if (!index.ok())
        return QStringLiteral("its chunk index is damaged: ") + index.error();
    if (index.value().fileSize() != task.record.Size)
        return QStringLiteral("its chunk index describes a file of %1 bytes, the list one of %2 bytes")
            .arg(index.value().fileSize())
            .arg(task.record.Size);
    const QString& md5 = index.value().md5();
    // The MD5s are compared only when both the index and the list give one, and without regard to
    // case.
    if (!md5.isEmpty() && !task.expectedFileMd5.isEmpty() &&
        md5.compare(task.expectedFileMd5, Qt::CaseInsensitive) != 0)
        return QStringLiteral("its chunk index describes another file (MD5 %1, the list says %2)")
            .arg(md5, task.expectedFileMd5);
    patch.index = std::move(index).value();
    // The text is kept so it can be stored as the kept index after a successful commit.
    patch.indexText = bytes;
    return {};
}

void ChunkPatcher::plan(Patch& patch) {
    const InstallTask& task = *patch.task;
    // Whatever version the local copy is, or a damaged one: every chunk it still holds counts.
    chunks::ChunkIndex local;
    // An index kept by the last install is tried first. Otherwise the local file is cut into
    // chunks, and with neither, local stays an empty index, so every chunk is fetched.
    if (std::optional<chunks::ChunkIndex> kept = KeptIndex::read(task.keptIndexPath, task.localPath())) {
        local = std::move(*kept);
        patch.plannedFromKept = true;
        m_hooks.log(QStringLiteral("Chunks of %1: the local file is known from the index kept when it was installed")
                        .arg(nameOf(task)));
    } else if (QFileInfo(task.localPath()).isFile()) {
        trust::Result<chunks::ChunkIndex> cut = chunks::ChunkIndex::ofFile(task.localPath());
        if (cut.ok())
            local = std::move(cut).value();
        else
            m_hooks.log(QStringLiteral("Chunks of %1: the local file cannot be read (%2); every chunk is fetched")
                            .arg(nameOf(task), cut.error()));
    }
    patch.plan = std::make_unique<ChunkPlan>(*patch.index, local);
    const std::vector<SharedChunk*> toFetch = shareChunks(patch);
    // Chunks that another file already fetches are not counted in patch.bytesToFetch. If the plan
    // needs 10 MB and 3 MB of it is being fetched for another task, this patch counts 7 MB and
    // logs 3 MB as shared.
    const qint64 sharedBytes = patch.plan->bytesToFetch() - patch.bytesToFetch;
    m_hooks.log(QStringLiteral("Chunks of %1: %2 bytes reused from the local file, %3 bytes in %4 chunks to fetch%5")
                    .arg(nameOf(task))
                    .arg(patch.plan->bytesReused())
                    .arg(patch.bytesToFetch)
                    .arg(patch.chunksToFetch)
                    .arg(sharedBytes > 0 ? QStringLiteral(", %1 bytes in chunks other files fetch").arg(sharedBytes)
                                         : QString()));
    m_hooks.planned(task.index, patch.bytesToFetch);
    // A signed file is judged by its signed SHA-256, any other by the list's MD5. An index only
    // says which chunks make a file, so its own md5 line vouches for nothing: where the list
    // gives no MD5, the chunks' digests are all there is to judge by.
    std::optional<download::FileDigest> judge = std::nullopt;
    if (task.signedFile)
        judge = download::FileDigest::Sha256;
    else if (!task.expectedFileMd5.isEmpty())
        judge = download::FileDigest::Md5;
    const int index = task.index;
    // The callback captures the task index rather than the patch, so it holds no reference into
    // m_patches.
    patch.assembly =
        std::make_unique<ChunkAssembly>(*patch.index, *patch.plan, task.localPath(), task.placedPath, judge,
                                        [this, index](const trust::Sha256Digest& digest) { release(index, digest); });
    // open() reserves room for the whole file, so a failure here falls back before any chunk is
    // requested.
    if (const QString failure = patch.assembly->open(); !failure.isEmpty())
        return fallBack(patch, failure);
    // Only chunks this patch was the first to need are requested here; the others already have a
    // fetch.
    for (SharedChunk* shared : toFetch)
        fetchChunk(patch, *shared);
    // Reused chunks, and chunks that have already arrived for other files, can be written at once.
    advance(patch);
}

std::vector<ChunkPatcher::SharedChunk*> ChunkPatcher::shareChunks(Patch& patch) {
    const int index = patch.task->index;
    std::vector<SharedChunk*> toFetch;
    for (const chunks::ChunkEntry& chunk : patch.plan->toFetch()) {
        // try_emplace makes the first task to need a digest its fetcher; later needs, in this file
        // or in another, only join the users.
        const auto [found, first] = m_chunks.try_emplace(chunk.digest);
        SharedChunk& shared = found->second;
        shared.users.insert(index);
        if (!first)
            continue;
        shared.entry = chunk;
        // The chunk's file lies beside the fetcher's packed file and keeps that path even after
        // the fetcher lets it go.
        shared.path = chunkPath(patch, chunk.digest);
        shared.fetcher = index;
        ++patch.chunksToFetch;
        patch.bytesToFetch += chunk.length;
        toFetch.push_back(&shared);
    }
    return toFetch;
}

QString ChunkPatcher::chunkPath(const Patch& patch, const trust::Sha256Digest& digest) const {
    return patch.task->packedPath + QLatin1Char('.') + trust::toHex(digest) + QStringLiteral(".zst");
}

void ChunkPatcher::fetchChunk(const Patch& patch, SharedChunk& shared) {
    const quint64 id = m_nextJob++;
    const QString relative = chunks::ChunkStore::relativePath(shared.entry.digest);
    QStringList mirrors;
    // The first chunk store is the main server's, and the rest serve as mirrors.
    for (qsizetype i = 1; i < patch.task->chunkStores.size(); ++i)
        mirrors.append(patch.task->chunkStores.at(i) + relative);
    // inFlight keeps release() from erasing the entry while a fetch may still write to
    // shared.path.
    shared.inFlight = true;
    m_jobs[id] = {.task = patch.task->index, .chunk = shared.entry.digest, .path = shared.path};
    m_hooks.fetch({.id = id,
                   .url = patch.task->chunkStores.first() + relative,
                   .path = shared.path,
                   .mirrors = mirrors,
                   .small = true,
                   .maxBytes = chunks::ChunkCodec::maxStoredSize()});
}

void ChunkPatcher::chunkArrived(const trust::Sha256Digest& digest, const download::FetchOutcome& outcome,
                                const QString& path) {
    const auto found = m_chunks.find(digest);
    // release() keeps an entry while its fetch is in flight, so this is where the file of such an
    // orphaned chunk is removed.
    if (found == m_chunks.end() || found->second.users.empty()) {
        // Every file that needed it went another way meanwhile.
        QFile::remove(path);
        if (found != m_chunks.end())
            m_chunks.erase(found);
        return;
    }
    SharedChunk& shared = found->second;
    shared.inFlight = false;
    // A failed chunk fails every file that needs it, not only the fetcher.
    if (!outcome.ok())
        return fallBackUsers(
            digest,
            QStringLiteral("chunk %1 could not be fetched: %2").arg(trust::toHex(digest), outcome.failure.describe()));
    shared.arrived = true;
    // Progress is credited only to the fetcher, and only while it still exists: arrivedBytes
    // counts the chunks' lengths, and storedBytes counts what the server sent.
    if (const auto fetcher = m_patches.find(shared.fetcher); fetcher != m_patches.end()) {
        Patch& patch = fetcher->second;
        patch.arrivedBytes += shared.entry.length;
        patch.storedBytes += outcome.length;
        m_hooks.progress(patch.task->index, patch.arrivedBytes, patch.bytesToFetch);
    }
    // Using the chunk may release it: the users are read before.
    const std::set<int> users = shared.users;
    for (const int user : users) {
        Patch& patch = m_patches[user];
        if (!patch.ended)
            advance(patch);
    }
}

void ChunkPatcher::fallBackUsers(const trust::Sha256Digest& digest, const QString& reason) {
    // The users are copied because fallBack() releases the chunk, which changes or erases this
    // set.
    const std::set<int> users = m_chunks.at(digest).users;
    for (const int user : users)
        fallBack(m_patches[user], reason);
}

void ChunkPatcher::release(int task, const trust::Sha256Digest& digest) {
    const auto found = m_chunks.find(digest);
    if (found == m_chunks.end())
        return;
    SharedChunk& shared = found->second;
    shared.users.erase(task);
    // Progress for a chunk whose fetcher has left is credited to no one.
    if (shared.fetcher == task)
        shared.fetcher = -1;
    // One on its way is removed when it arrives, so that its path is never fetched into twice.
    if (!shared.users.empty() || shared.inFlight)
        return;
    // Only a chunk that has arrived has a file to remove; the entry goes in either case.
    if (shared.arrived)
        QFile::remove(shared.path);
    m_chunks.erase(found);
}

void ChunkPatcher::advance(Patch& patch) {
    const ChunkAssembly::Step step = patch.assembly->advance([this](const trust::Sha256Digest& digest) {
        const auto found = m_chunks.find(digest);
        // A path is returned only for an arrived chunk; anything else makes the assembly wait.
        return found == m_chunks.end() || !found->second.arrived ? QString() : found->second.path;
    });
    using State = ChunkAssembly::Step::State;
    switch (step.state) {
    case State::Waiting:
        return;
    case State::Failed:
        return fallBack(patch, step.reason);
    case State::BadChunk: {
        // A damaged chunk, or another chunk's bytes under its name (its file is gone): asked
        // for once more, for every file that needs it.
        SharedChunk& shared = m_chunks.at(step.chunk);
        // The chunk's file is already gone, so every user waits until the new fetch lands.
        shared.arrived = false;
        // A chunk refused a second time cannot be obtained, so all of its users fall back.
        if (shared.triedAgain)
            return fallBackUsers(step.chunk, step.reason);
        shared.triedAgain = true;
        // Its bytes were counted on arrival; subtracting them keeps the new fetch from being
        // counted twice.
        if (const auto fetcher = m_patches.find(shared.fetcher); fetcher != m_patches.end())
            fetcher->second.arrivedBytes -= shared.entry.length;
        m_hooks.log(QStringLiteral("Chunks of %1: %2; fetched again").arg(nameOf(*patch.task), step.reason));
        // The chunk is fetched again from this patch's chunk stores, into the same shared path.
        return fetchChunk(patch, shared);
    }
    case State::Complete:
        return complete(patch);
    }
}

void ChunkPatcher::complete(Patch& patch) {
    const InstallTask& task = *patch.task;
    m_hooks.assembling(task.index);
    // digest() waits for the hasher, so this judgement covers the last write.
    if (const QString wrong = wrongWhole(task, patch.assembly->digest()); !wrong.isEmpty()) {
        // A kept index that no longer describes the local file (changed behind the launcher's
        // back, its size and date kept) costs a cut of the file, not its archive.
        if (patch.plannedFromKept)
            return planAgainByCutting(patch, wrong);
        return fallBack(patch, wrong);
    }
    if (const QString failure = patch.assembly->commit(); !failure.isEmpty())
        return fallBack(patch, failure);
    m_hooks.log(QStringLiteral("Chunks of %1: assembled; %2 bytes reused, %3 bytes fetched in %4 chunks (%5 bytes as "
                               "served)")
                    .arg(nameOf(task))
                    .arg(patch.plan->bytesReused())
                    .arg(patch.arrivedBytes)
                    .arg(patch.chunksToFetch)
                    .arg(patch.storedBytes));
    // The text is moved out of the patch, which then ends through clear(); placed() is reported
    // only after the chunks are released and the committed assembly is dropped.
    const QByteArray indexText = std::exchange(patch.indexText, {});
    clear(patch);
    m_hooks.placed(task.index);
    if (!KeptIndex::keep(indexText, task.keptIndexPath, task.placedPath))
        m_hooks.log(QStringLiteral("Chunks of %1: its index cannot be kept for the next patch").arg(nameOf(task)));
}

QString ChunkPatcher::wrongWhole(const InstallTask& task, const ChunkAssembly::Digest& digest) {
    if (!digest.failure.isEmpty())
        return QStringLiteral("the assembled file cannot be judged: ") + digest.failure;
    // A signed file must match its signed SHA-256, and an unsigned one its list MD5 when the list
    // gives one; otherwise the file passes on its chunk checks alone.
    if (task.signedFile) {
        if (digest.sha256 != task.signedFile->unpacked)
            return QStringLiteral("the assembled file is not the one the signed manifest names");
    } else if (!task.expectedFileMd5.isEmpty() && digest.md5.compare(task.expectedFileMd5, Qt::CaseInsensitive) != 0) {
        return QStringLiteral("the assembled file's MD5 is %1, the list says %2").arg(digest.md5, task.expectedFileMd5);
    }
    return {};
}

void ChunkPatcher::planAgainByCutting(Patch& patch, const QString& reason) {
    m_hooks.log(QStringLiteral("Chunks of %1: %2; the local file is cut and the patch planned again")
                    .arg(nameOf(*patch.task), reason));
    // Without the kept index, plan() must cut the local file this time.
    QFile::remove(patch.task->keptIndexPath);
    // clear() drops the assembly and releases the chunks; an arrived chunk that no other file uses
    // has its file removed and, if it is still needed, is fetched again.
    clear(patch);
    // clear() set ended, so it is reset here along with the counters; patch.index and indexText
    // stay, so the index is not fetched again.
    patch.ended = false;
    patch.plannedFromKept = false;
    patch.chunksToFetch = 0;
    patch.bytesToFetch = 0;
    patch.arrivedBytes = 0;
    patch.storedBytes = 0;
    plan(patch);
}

void ChunkPatcher::settleSupport(bool present) {
    m_support = present ? Support::Present : Support::Absent;
    // The queue is taken out whole and emptied before any waiting task is handled.
    const std::vector<int> waiting = std::exchange(m_waiting, {});
    for (const int task : waiting) {
        Patch& patch = m_patches[task];
        if (present)
            fetchIndex(patch);
        else
            fallBack(patch, {});
    }
}

void ChunkPatcher::fallBack(Patch& patch, const QString& reason) {
    const InstallTask& task = *patch.task;
    if (!reason.isEmpty())
        m_hooks.log(QStringLiteral("Chunks of %1 not used: %2; the packed file is fetched").arg(nameOf(task), reason));
    // Only a planned patch has reported chunk bytes, so its planned amount is set back to the
    // file's size from the list.
    if (patch.plan)
        m_hooks.planned(task.index, task.record.Size);
    // The file comes another way; a kept index may be what misled this one.
    QFile::remove(task.keptIndexPath);
    clear(patch);
    // fetchWhole is called last, after the patch has ended and its chunks are released.
    m_hooks.fetchWhole(task.index);
}

void ChunkPatcher::clear(Patch& patch) {
    // ended makes later index arrivals skip this patch, and chunk arrivals no longer advance it.
    patch.ended = true;
    if (patch.plan) {
        // Each planned chunk is released, duplicates included; a repeated digest either finds the
        // task already gone from its users or finds the entry erased.
        for (const chunks::ChunkEntry& chunk : patch.plan->toFetch())
            release(patch.task->index, chunk.digest);
    }
    // Dropping the assembly removes its temporary unless it was committed.
    patch.assembly.reset();
}

} // namespace kaldoria::update
