/*
 * Keeps each fetched file's digest and control file moving as its bytes arrive. begin gives a file
 * a key. follow, given the open files and the time, hands each file's in-order byte count to the
 * digest worker and queues control-file updates. Finished digests are stored under the mutex until
 * takeDigests collects them. setAside and dropRecord settle a file that stops unfinished.
 */
#include "download/FileUpkeep.h"

#include "download/FileAssembly.h"

namespace kaldoria::download {

namespace {

// A resumable file's progress is handed to the control file writer after this many new
// bytes, or after the interval when fewer arrived. The writer takes the newest when it is
// free, so on a fast link the records follow the disk's pace, a few MiB behind the transfers.
constexpr qint64 kRecordBytes = qint64(4) * 1024 * 1024;
constexpr auto kRecordInterval = std::chrono::seconds(1);

} // namespace

FileUpkeep::FileUpkeep(FileDigest kind, std::function<void()> digestReady)
    : m_digestReady(std::move(digestReady)),
      m_digest(kind, [this](quint64 key, const QByteArray& md5, const std::optional<trust::Sha256Digest>& sha256,
                            int readError) {
          {
              const std::lock_guard lock(m_mutex);
              m_digests.push_back({key, md5, sha256, readError});
          }
          // This runs after the lock is released, so the callback may call takeDigests without
          // deadlocking on the non-recursive mutex.
          m_digestReady();
      }) {}

void FileUpkeep::begin(FileAssembly& file) {
    // Keys start at 1, and each begin call gives the file a new one.
    file.setDigestKey(++m_lastDigestKey);
    m_digest.begin(file.digestKey(), file.target());
}

void FileUpkeep::forget(const FileAssembly& file) {
    m_digest.forget(file.digestKey());
    m_advanced.erase(file.digestKey());
}

void FileUpkeep::complete(const FileAssembly& file) {
    m_digest.advance(file.digestKey(), file.received(), true);
}

void FileUpkeep::follow(const std::vector<std::shared_ptr<FileAssembly>>& open, Clock::time_point now) {
    for (const auto& file : open) {
        const qint64 inOrder = file->inOrder();
        // A file seen here for the first time starts at 0, so it is advanced only once some of its
        // bytes are in order.
        qint64& advanced = m_advanced[file->digestKey()];
        if (inOrder != advanced) {
            advanced = inOrder;
            m_digest.advance(file->digestKey(), inOrder, false);
        }
    }
    for (const auto& file : open) {
        if (!file->recordable() || file->awaitingConfirmation())
            continue;
        const qint64 fresh = file->received() - file->recordedBytes();
        // For example, 1 MiB of fresh bytes half a second after the last record waits, while 4
        // MiB, or any fresh bytes after a second, is recorded.
        if (fresh <= 0 || (fresh < kRecordBytes && now < file->recordedAt() + kRecordInterval))
            continue;
        file->setRecorded(file->received(), now);
        m_recorder.record(file->controlPath(), file->target(), file->record());
    }
}

std::vector<FileUpkeep::Digest> FileUpkeep::takeDigests() {
    std::vector<Digest> digests;
    const std::lock_guard lock(m_mutex);
    digests.swap(m_digests);
    return digests;
}

void FileUpkeep::dropRecord(FileAssembly& file) {
    if (!file.job().resumable)
        return;
    m_recorder.forget(file.controlPath());
    ResumeRecord::remove(file.controlPath());
}

void FileUpkeep::setAside(FileAssembly& file) {
    if (file.recordable() && file.isOpen()) {
        m_recorder.forget(file.controlPath());
        // Only a successful write keeps the target; a failed one falls through to removal.
        if (ResumeRecorder::write(*file.target(), file.controlPath(), file.record())) {
            file.close();
            return;
        }
    }
    dropRecord(file);
    file.discard();
}

void FileUpkeep::stop() {
    m_digest.stop();
    m_recorder.stop();
}

} // namespace kaldoria::download
