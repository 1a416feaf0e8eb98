/*
 * Digests files on a worker thread while other threads are still writing them. begin() registers
 * an entry with a fresh MD5 or SHA-256 state under a key. advance() records how far the bytes are
 * written and whether that is the whole file, then wakes the thread. run() reads each entry back
 * through its target up to the written mark; once the entry is complete and fully read, it removes
 * the entry and calls the finished callback outside the lock. After forget(), or a second begin()
 * under the same key, nothing is reported for the old entry.
 */
#include "download/DigestWorker.h"

#include "filelist/TMD5.h"
#include "platform/RandomAccessFile.h"

#include <cerrno>

namespace kaldoria::download {

namespace {

// Bytes read back and digested at a time; large enough to keep the hashing in long runs,
// small enough that new work is seen soon.
constexpr qint64 kChunkBytes = 1024 * 1024;

} // namespace

// The worker thread alone touches `digested`, and it does so outside the lock, while advance()
// sets `written` and `complete` under the mutex. begin() engages exactly one of md5 and sha256,
// following the worker's kind.
struct DigestWorker::File {
    std::shared_ptr<const platform::RandomAccessFile> target;
    std::optional<filelist::TMD5> md5;
    std::optional<trust::Sha256> sha256;
    qint64 digested = 0;
    qint64 written = 0; // guarded by the worker's mutex, like `complete`
    bool complete = false;
};

DigestWorker::DigestWorker(FileDigest kind, Finished finished) : m_kind(kind), m_finished(std::move(finished)) {
    m_thread.start([this] { run(); });
}

DigestWorker::~DigestWorker() {
    stop();
}

void DigestWorker::begin(quint64 key, std::shared_ptr<const platform::RandomAccessFile> file) {
    auto entry = std::make_shared<File>();
    entry->target = std::move(file);
    if (m_kind == FileDigest::Sha256)
        entry->sha256.emplace();
    else
        entry->md5.emplace();
    // The hash state is built before the lock is taken. A begin() for a key already present
    // replaces its entry, and the identity check in run() then drops the old entry's result.
    const std::lock_guard lock(m_thread.mutex());
    m_files[key] = std::move(entry);
}

void DigestWorker::advance(quint64 key, qint64 written, bool complete) {
    {
        const std::lock_guard lock(m_thread.mutex());
        const auto at = m_files.find(key);
        // An advance() for a key never begun, or already forgotten or reported, is ignored.
        if (at == m_files.end())
            return;
        at->second->written = written;
        at->second->complete = complete;
    }
    m_thread.wake();
}

void DigestWorker::forget(quint64 key) {
    const std::lock_guard lock(m_thread.mutex());
    m_files.erase(key);
}

void DigestWorker::stop() {
    m_thread.stop();
}

void DigestWorker::run() {
    QByteArray buffer(kChunkBytes, Qt::Uninitialized);
    for (;;) {
        quint64 key = 0;
        std::shared_ptr<File> file;
        qint64 until = 0;
        bool complete = false;
        {
            std::unique_lock lock(m_thread.mutex());
            // Picks the first entry in key order that has unread written bytes or is complete. A
            // complete entry whose bytes are all read still qualifies, so an empty complete file
            // is reported at once.
            const bool working = m_thread.waitForWork(lock, [&] {
                for (const auto& [k, f] : m_files) {
                    if (f->digested < f->written || f->complete) {
                        key = k;
                        file = f;
                        until = f->written;
                        complete = f->complete;
                        return true;
                    }
                }
                return false;
            });
            if (!working)
                return;
        }
        // The file is digested outside the lock; a file forgotten meanwhile is simply not reported.
        int readError = 0;
        // Reads up to `until`, the snapshot taken under the lock. An incomplete file gets one
        // chunk per pass: with 3 MiB written and nothing digested it takes three passes of 1 MiB,
        // and other files are looked at between them. A complete file is read to its end in one
        // go.
        while (file->digested < until && readError == 0) {
            const qint64 read =
                file->target->readAt(file->digested, buffer.data(), std::min(kChunkBytes, until - file->digested));
            if (read <= 0) {
                // A read of 0 bytes before `until` means the target holds less than advance()
                // claimed, and it is reported as EIO.
                readError = read < 0 ? errno : EIO;
                break;
            }
            if (file->md5)
                file->md5->Add(buffer.constData(), size_t(read));
            else
                file->sha256->add(buffer.constData(), size_t(read));
            file->digested += read;
            if (!complete)
                break; // look at the other files too before going on with this one
        }
        // An incomplete file without an error goes back to waiting for more bytes. A read error is
        // reported even before the file is complete.
        if (!complete && readError == 0)
            continue;
        {
            const std::lock_guard lock(m_thread.mutex());
            const auto at = m_files.find(key);
            // Checked again under the lock, because the entry may have been forgotten or replaced
            // while it was read; in that case nothing is reported.
            if (at == m_files.end() || at->second != file)
                continue;
            if (readError == 0 && file->digested < file->written)
                continue; // more arrived meanwhile
            // Once erased, any later advance() for this key is ignored, so the digest below
            // belongs to exactly these bytes.
            m_files.erase(at);
        }
        QByteArray md5;
        std::optional<trust::Sha256Digest> sha256;
        if (readError == 0) {
            if (file->md5) {
                const filelist::TDigest digest = file->md5->Digest();
                md5 = QByteArray(reinterpret_cast<const char*>(digest.data()), qsizetype(digest.size()));
            } else {
                sha256 = file->sha256->finish();
            }
        }
        // The mutex is not held here, on the worker's thread, so the callback does not block
        // begin(), advance() or forget().
        m_finished(key, md5, sha256, readError);
    }
}

} // namespace kaldoria::download
