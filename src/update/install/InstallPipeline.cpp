/*
 * Installs a set of files. Each task takes one of three paths. A task with no address has its
 * local copy unpacked on the work thread. A task with a chunk index is handed to the chunk patcher
 * on that thread. Any other task is fetched through the engine. The engine's callbacks report
 * progress, resumption and outcomes. A packed file whose digest differs from the list is fetched
 * again, first without mirrors and then up to kAttempts tries. A matching one is queued for
 * extraction unless its arriving extraction reports it whole. The work thread drains two
 * mutex-guarded queues, patch steps before extractions. Results reach `done` only through finish,
 * which stamps the task's index.
 */
#include "update/install/InstallPipeline.h"

#include "download/ResumeRecord.h"
#include "filelist/TMD5.h"
#include "platform/FileTimes.h"
#include "unpack/ArchiveSize.h"
#include "unpack/PackedFile.h"

#include <QFile>
#include <QFileInfo>

namespace kaldoria::update {

namespace {

// The server answered, but not with the file the list describes: gone (a publish removed or
// renamed it), or a range or a length that does not fit (it was replaced meanwhile).
bool answeredButDiffers(const download::DownloadFailure& failure) {
    using Kind = download::DownloadFailure::Kind;
    // Among HTTP answers, only 404, 410 and 416 count as a server that may have changed; a 500 or
    // 403, say, is a plain failure.
    if (failure.kind == Kind::HttpStatus)
        return failure.httpStatus == 404 || failure.httpStatus == 410 || failure.httpStatus == 416;
    // Any other failure kind, such as a disk error, returns false and is reported as a plain
    // failure.
    return failure.kind == Kind::Transfer || failure.kind == Kind::Oversized || failure.kind == Kind::Changed;
}

QString checksumMismatch(const QString& expected, const QString& found) {
    return QStringLiteral("checksum mismatch: the list says %1, the packed file has %2").arg(expected, found);
}

QString signedMismatch(const trust::Sha256Digest& expected, const std::optional<trust::Sha256Digest>& found) {
    return QStringLiteral("SHA-256 mismatch: the signed manifest says %1, the packed file has %2")
        .arg(trust::toHex(expected), found ? trust::toHex(*found) : QStringLiteral("none"));
}

// Why the packed file with this digest may not be extracted; empty when it may. A signed
// file is judged by its signed SHA-256 alone, any other by the list's MD5 when it has one.
QString packedMismatch(const InstallTask& task, const QString& md5, const std::optional<trust::Sha256Digest>& sha256) {
    // A missing SHA-256 (nullopt) never equals the signed digest, so it fails and is shown as
    // "none"; the MD5 is not looked at.
    if (task.signedFile)
        return sha256 == task.signedFile->packed ? QString() : signedMismatch(task.signedFile->packed, sha256);
    // With no MD5 in the list, an unsigned packed file passes whatever its bytes.
    if (!task.expectedMd5.isEmpty() && md5 != task.expectedMd5)
        return checksumMismatch(task.expectedMd5, md5);
    return {};
}

// Only the listed file is taken from the archive, and it replaces nothing unless it has the
// listed size at most and the bytes the list (or, signed, the manifest) names: they are hashed
// as they are written.
unpack::ListedFile listedFileOf(const InstallTask& task) {
    // The extracted file is checked by expectedFileMd5, not by the packed file's expectedMd5; a
    // signed task checks only the unpacked SHA-256.
    return {.name = task.record.Name,
            .target = task.placedPath,
            .former = task.formerPath,
            .sizeLimit = task.record.Size,
            .md5 = task.signedFile ? QString() : task.expectedFileMd5,
            .sha256 = task.signedFile ? std::optional(task.signedFile->unpacked) : std::nullopt};
}

} // namespace

InstallPipeline::InstallPipeline(download::FetchOptions options, Handlers handlers, ChunkProbeRecord probeRecord)
    : m_handlers(std::move(handlers)),
      m_arriving(
          [this](int index, const unpack::ExtractOutcome& outcome) {
              // The end of an arriving extraction is posted as a patch step, so it runs on the
              // work thread in turn with patcher steps and queued extractions.
              postPatchStep([this, index, outcome] { arrivingEnded(m_tasks[size_t(index)], outcome); });
          },
          [this](const QString& line) { m_handlers.log(line); }),
      m_engine(
          options,
          [this](quint64 id, qint64 received, qint64 length) {
              // A chunk's bytes count when the chunk is whole.
              if (m_handlers.bytes && !ChunkPatcher::owns(id))
                  m_handlers.bytes(int(id), received, length);
          },
          [this](const download::FetchOutcome& outcome) { fetched(outcome); },
          [this](quint64 id, qint64 present) { resumed(int(id), present); },
          [this](quint64 id, qint64 inOrder, qint64 length) {
              // Only whole-file fetches feed the arriving extraction; `inOrder` is the count of
              // bytes present from the start without gaps.
              if (!ChunkPatcher::owns(id))
                  m_arriving.arrived(int(id), inOrder, length);
          }),
      m_patcher(patcherHooks(), std::move(probeRecord)) {
    // Started last, so the loop only runs once every member it touches exists.
    m_worker.start([this] { workLoop(); });
}

ChunkPatcher::Hooks InstallPipeline::patcherHooks() {
    return {
        .fetch = [this](download::FetchJob job) { m_engine.fetch(std::move(job)); },
        .fetchWhole = [this](int index) { fetchAttempt(m_tasks[size_t(index)], 1); },
        .planned =
            [this](int index, qint64 bytes) {
                if (m_handlers.planned)
                    m_handlers.planned(index, bytes);
            },
        .progress =
            [this](int index, qint64 arrived, qint64 bytes) {
                if (m_handlers.bytes)
                    m_handlers.bytes(index, arrived, bytes);
            },
        .assembling = [this](int index) { m_handlers.unpacking(index); },
        .placed = [this](int index) { placed(m_tasks[size_t(index)]); },
        .log = [this](const QString& line) { m_handlers.log(line); },
    };
}

InstallPipeline::~InstallPipeline() {
    stop();
}

void InstallPipeline::start(std::vector<InstallTask> tasks) {
    m_tasks = std::move(tasks);
    // One attempt counter per task, indexed like m_tasks.
    m_attempts.assign(m_tasks.size(), 0);
    for (size_t i = 0; i < m_tasks.size(); ++i) {
        m_tasks[i].index = int(i);
        // With no address, the packed file is copied from the local source in unpack, on the work
        // thread.
        if (m_tasks[i].address.isEmpty()) {
            queueUnpack(int(i));
        } else if (!m_tasks[i].indexAddress.isEmpty()) {
            // The patcher runs only on the work thread, so begin is posted rather than called
            // here; the reference points into m_tasks, which start does not resize after this
            // loop.
            postPatchStep([this, &task = m_tasks[i]] { m_patcher.begin(task); });
        } else {
            fetchAttempt(m_tasks[i], 1);
        }
    }
}

void InstallPipeline::fetchAttempt(InstallTask& task, int attempt) {
    // Recorded so that fetched knows which attempt produced the outcome it is judging.
    m_attempts[size_t(task.index)] = attempt;
    // A retry follows a packed file that differed from the list: it is extracted once whole.
    if (attempt == 1 && task.record.Size >= kExtractWhileArrivingFrom)
        m_arriving.begin(task.index, task.packedPath, listedFileOf(task));
    m_handlers.log(QStringLiteral("Download file: ") + task.record.Name.mid(1) + QStringLiteral(" (try ") +
                   QString::number(attempt) + QStringLiteral(")"));
    // The content key is the list's packed MD5 in lower case, and `maxBytes` caps the download at
    // the largest archive the listed size allows.
    m_engine.fetch({.id = quint64(task.index),
                    .url = task.address,
                    .path = task.packedPath,
                    .mirrors = task.mirrorAddresses,
                    .resumable = true,
                    .contentKey = task.expectedMd5.toLower().toLatin1(),
                    .maxBytes = unpack::largestArchiveOf(task.record.Size)});
}

bool InstallPipeline::leaveMirrors(InstallTask& task, const download::FetchOutcome& outcome) {
    QStringList sent;
    // bytesFrom[0] is the list's server, so mirror i is bytesFrom[i + 1]; the bounds check covers
    // a shorter tally. With mirrors A and B and bytesFrom {10, 0, 5}, only B is named.
    for (qsizetype i = 0; i < task.mirrorAddresses.size(); ++i) {
        if (size_t(i) + 1 < outcome.bytesFrom.size() && outcome.bytesFrom[size_t(i) + 1] > 0)
            sent.append(task.mirrorAddresses.at(i));
    }
    if (sent.isEmpty())
        return false;
    m_handlers.log(QStringLiteral("Packed file differs from the list after bytes from ") +
                   sent.join(QStringLiteral(", ")) + QStringLiteral("; fetched again from ") + task.address);
    // Every mirror is dropped, not just the ones named; the next call therefore finds none and
    // returns false, so this costs a file at most one extra fetch.
    task.mirrorAddresses.clear();
    return true;
}

void InstallPipeline::resumed(int index, qint64 present) {
    const QString name = m_tasks[size_t(index)].record.Name.mid(1);
    // A `present` of 0 means the earlier run's partial file was thrown away.
    if (present > 0)
        m_handlers.log(QStringLiteral("Resume file: ") + name + QStringLiteral(" from ") + QString::number(present) +
                       QStringLiteral(" bytes left by an earlier run"));
    else
        m_handlers.log(QStringLiteral("Resume file: ") + name +
                       QStringLiteral(" changed on the server since the earlier run; fetched from the start"));
}

void InstallPipeline::postPatchStep(std::function<void()> step) {
    {
        // Pushed under the worker's mutex and woken after the lock is released.
        const std::lock_guard lock(m_worker.mutex());
        m_patchSteps.push_back(std::move(step));
    }
    m_worker.wake();
}

void InstallPipeline::queueUnpack(int index) {
    {
        const std::lock_guard lock(m_worker.mutex());
        m_toUnpack.push_back(index);
    }
    m_worker.wake();
}

void InstallPipeline::fetched(const download::FetchOutcome& outcome) {
    if (ChunkPatcher::owns(outcome.id))
        return postPatchStep([this, outcome] { m_patcher.fetched(outcome); });
    InstallTask& task = m_tasks[size_t(outcome.id)];
    if (outcome.changes > 0) {
        m_handlers.log(QStringLiteral("Download file: ") + task.record.Name.mid(1) +
                       QStringLiteral(" changed on the server while it was fetched; fetched again from its start (%1)")
                           .arg(outcome.changes));
    }
    // Failures that are not digest mismatches are not retried here; the task ends at once with the
    // failure's description.
    if (!outcome.ok()) {
        m_arriving.drop(task.index);
        finish(task, {.reason = outcome.failure.describe(),
                      .diskShortage = outcome.failure.diskShortage,
                      .serverMayHaveChanged = answeredButDiffers(outcome.failure)});
        return;
    }
    const QString mismatch = packedMismatch(task, filelist::DigestString(outcome.md5), outcome.sha256);
    if (!mismatch.isEmpty()) {
        // A packed file that differs from the list is never extracted; it is fetched again.
        m_arriving.drop(task.index);
        // Removed so that the next fetch starts afresh instead of resuming the wrong bytes.
        QFile::remove(task.packedPath);
        const int attempt = m_attempts[size_t(task.index)];
        // A stale or wrong mirror costs one fetch, not one of the file's attempts.
        if (leaveMirrors(task, outcome)) {
            fetchAttempt(task, attempt);
            return;
        }
        // With kAttempts at 3, mismatches on tries 1 and 2 lead to tries 2 and 3, and a third
        // mismatch ends the task.
        if (attempt < kAttempts) {
            fetchAttempt(task, attempt + 1);
            return;
        }
        m_handlers.log(QStringLiteral("FItem.Content.Name ") + task.record.Name.mid(1) +
                       QStringLiteral(": hash error !!!"));
        finish(task, {.reason = mismatch, .serverMayHaveChanged = true});
        return;
    }
    // Unless the arriving extraction reports the file whole, it is queued for extraction on the
    // work thread.
    if (!m_arriving.whole(task.index))
        queueUnpack(task.index);
}

void InstallPipeline::workLoop() {
    for (;;) {
        std::function<void()> step;
        int index = 0;
        {
            std::unique_lock lock(m_worker.mutex());
            // A false answer means the worker is stopping, and the loop returns.
            if (!m_worker.waitForWork(lock, [this] { return !m_toUnpack.empty() || !m_patchSteps.empty(); }))
                return;
            // Patch steps are taken before any queued extraction.
            if (!m_patchSteps.empty()) {
                step = std::move(m_patchSteps.front());
                m_patchSteps.pop_front();
            } else {
                index = m_toUnpack.front();
                m_toUnpack.pop_front();
            }
        }
        // Work runs outside the lock, so the threads that queue more work are not blocked
        // meanwhile.
        if (step)
            step();
        else
            unpack(m_tasks[size_t(index)]);
    }
}

QString InstallPipeline::copyLocal(const InstallTask& task) {
    // A packed file left by an earlier run must never be taken for this one.
    download::ResumeRecord::remove(download::ResumeRecord::controlPath(task.packedPath));
    QFile::remove(task.packedPath);
    // A missing source and a failed copy give different reasons.
    if (!QFile::copy(task.localCopy, task.packedPath))
        return QFileInfo::exists(task.localCopy) ? QStringLiteral("could not be copied from the local source folder")
                                                 : QStringLiteral("not found in the local source folder");
    if (task.signedFile) {
        const trust::Result<trust::Sha256Digest> digest = trust::Sha256::ofFile(task.packedPath);
        if (!digest.ok())
            return QStringLiteral("packed file unreadable: ") + digest.error();
        // The MD5 passed is empty; packedMismatch ignores it for signed tasks.
        return packedMismatch(task, {}, digest.value());
    }
    // No list MD5 means no check, and success is the empty string.
    if (task.expectedMd5.isEmpty())
        return {};
    const filelist::FileDigest digest = filelist::GetFileMD5(task.packedPath);
    if (!digest.status.ok())
        return QStringLiteral("packed file unreadable: ") + digest.status.message();
    return packedMismatch(task, digest.digest, std::nullopt);
}

void InstallPipeline::unpack(const InstallTask& task) {
    const QString name = task.record.Name.mid(1);
    // Local-source tasks are copied here, on the work thread, before extraction.
    if (task.address.isEmpty()) {
        if (const QString failure = copyLocal(task); !failure.isEmpty())
            return finish(task, {.reason = failure});
    }
    m_handlers.unpacking(task.index);
    m_handlers.log(QStringLiteral("Unpack:: ") + name);
    const unpack::ExtractOutcome extraction = unpack::ExtractListedFile(task.packedPath, listedFileOf(task));
    m_handlers.log(QStringLiteral("Set DateTime: ") + name);
    // The packed file is removed whether extraction succeeded or not.
    QFile::remove(task.packedPath);
    if (!extraction.extracted) {
        // A failed extraction is put down to a changed server unless the disk ran short.
        return finish(task, {.reason = QStringLiteral("extraction failed: ") + extraction.reason,
                             .diskShortage = extraction.diskShortage,
                             .serverMayHaveChanged = !extraction.diskShortage});
    }
    extracted(task);
}

void InstallPipeline::arrivingEnded(const InstallTask& task, const unpack::ExtractOutcome& outcome) {
    if (!outcome.extracted)
        return queueUnpack(task.index);
    const QString name = task.record.Name.mid(1);
    m_handlers.unpacking(task.index);
    m_handlers.log(QStringLiteral("Unpack:: ") + name + QStringLiteral(" (while it arrived)"));
    m_handlers.log(QStringLiteral("Set DateTime: ") + name);
    QFile::remove(task.packedPath);
    extracted(task);
}

void InstallPipeline::extracted(const InstallTask& task) {
    if (task.ownFile) {
        // Execute bits for owner, group and others are added to the permissions the file already
        // has.
        QFile::setPermissions(task.placedPath, QFile::permissions(task.placedPath) | QFile::ExeOwner | QFile::ExeGroup |
                                                   QFile::ExeOther);
    }
    placed(task);
}

void InstallPipeline::placed(const InstallTask& task) {
    // A record date of 0 leaves the file's times as extraction set them.
    if (task.record.Date != 0)
        platform::SetFileTimes(task.placedPath, platform::kAllFileTimes, task.record.Date);
    finish(task, {.installed = true});
}

void InstallPipeline::finish(const InstallTask& task, InstallResult result) {
    result.index = task.index;
    m_handlers.done(result);
}

void InstallPipeline::stop() {
    // The engine stops first, so no outcome queues new work. The worker stops last, after which
    // m_toUnpack is read without its lock.
    m_engine.stop();
    m_arriving.stop();
    m_worker.stop();
    // Packed files that were fetched but not extracted are of no use to anyone.
    for (const int index : m_toUnpack)
        QFile::remove(m_tasks[size_t(index)].packedPath);
    m_toUnpack.clear();
}

} // namespace kaldoria::update
