/*
 * Hashes each file the library writes on a worker thread, beside the unpacking. data() copies the
 * bytes into m_pending, and run() takes them off under the thread's mutex and hashes them outside
 * it. begin() and refusal() drain the queue under that mutex first, so they only touch the hashers
 * while the worker is idle. When neither digest is expected, the worker is never started and every
 * call returns at once.
 */
#include "DigestFileCheck.h"

namespace kaldoria::unpack {

namespace {

// Copies waiting to be hashed at most, beside the one being hashed: the library writes a few
// MiB at a time, and hashing keeps ahead of unpacking.
constexpr std::size_t kMostPending = 1;

} // namespace

// The worker starts only when there is something to hash, so a check without digests costs no
// thread.
DigestFileCheck::DigestFileCheck(QString md5, std::optional<trust::Sha256Digest> sha256)
    : m_md5(std::move(md5)), m_sha256(sha256) {
    if (hashes())
        m_thread.start([this] { run(); });
}

DigestFileCheck::~DigestFileCheck() {
    // Stopping here, in the destructor's body, ends run() before any member it reads is destroyed.
    m_thread.stop();
}

void DigestFileCheck::run() {
    for (;;) {
        QByteArray bytes;
        {
            std::unique_lock lock(m_thread.mutex());
            if (!m_thread.waitForWork(lock, [this] { return !m_pending.empty(); }))
                return;
            bytes = std::move(m_pending.front());
            m_pending.pop_front();
            // Set under the same lock as the pop, so drain() never sees an empty queue while a
            // chunk is still being hashed.
            m_hashing = true;
        }
        // Hashing happens outside the lock, so data() can queue the next chunk meanwhile.
        if (!m_md5.isEmpty())
            m_md5Hash.addData(bytes);
        if (m_sha256)
            m_sha256Hash.add(bytes.constData(), std::size_t(bytes.size()));
        {
            const std::lock_guard lock(m_thread.mutex());
            m_hashing = false;
        }
        // Wakes a drain() or data() waiting for the worker to finish this chunk.
        m_thread.wake();
    }
}

void DigestFileCheck::drain(std::unique_lock<std::mutex>& lock) {
    m_thread.waitUntil(lock, [this] { return m_pending.empty() && !m_hashing; });
}

void DigestFileCheck::begin() {
    if (!hashes())
        return;
    std::unique_lock lock(m_thread.mutex());
    drain(lock);
    m_md5Hash.reset();
    // Each file starts from a fresh SHA-256 state.
    m_sha256Hash = trust::Sha256();
}

bool DigestFileCheck::data(const char* bytes, std::size_t size) {
    if (!hashes() || size == 0)
        return true;
    // The copy is needed because the library's buffer is only good until data() returns.
    QByteArray copy(bytes, qsizetype(size));
    {
        std::unique_lock lock(m_thread.mutex());
        // With kMostPending at 1, the caller waits until the queue is empty. At most two chunks
        // are held at once: one queued and one being hashed.
        m_thread.waitUntil(lock, [this] { return m_pending.size() < kMostPending; });
        m_pending.push_back(std::move(copy));
    }
    m_thread.wake();
    return true;
}

QString DigestFileCheck::refusal() {
    if (!hashes())
        return {};
    std::unique_lock lock(m_thread.mutex());
    drain(lock);
    if (!m_md5.isEmpty()) {
        const QString found = QString::fromLatin1(m_md5Hash.result().toHex().toUpper());
        // The digest is computed in upper case, and the expected string may be in either case.
        if (found.compare(m_md5, Qt::CaseInsensitive) != 0)
            return QStringLiteral("MD5 mismatch: %1 was expected, the extracted file has %2").arg(m_md5, found);
    }
    if (m_sha256) {
        const trust::Sha256Digest found = m_sha256Hash.finish();
        if (found != *m_sha256)
            return QStringLiteral("SHA-256 mismatch: %1 was expected, the extracted file has %2")
                .arg(trust::toHex(*m_sha256), trust::toHex(found));
    }
    return {};
}

} // namespace kaldoria::unpack
