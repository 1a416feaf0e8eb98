/*
 * Runs a worker loop that takes queued records one control file at a time, flushing the target and
 * saving the record outside the lock, so that record() and forget() never wait on the disk.
 * m_writing names the file being written, which lets forget() wait for just that write.
 */
#include "download/ResumeRecorder.h"

#include "platform/RandomAccessFile.h"

namespace kaldoria::download {

ResumeRecorder::ResumeRecorder() {
    m_thread.start([this] { run(); });
}

ResumeRecorder::~ResumeRecorder() {
    stop();
}

void ResumeRecorder::record(const QString& path, std::shared_ptr<const platform::RandomAccessFile> target,
                            ResumeRecord record) {
    {
        const std::lock_guard lock(m_thread.mutex());
        m_pending[path] = {std::move(target), std::move(record)};
    }
    m_thread.wake();
}

void ResumeRecorder::forget(const QString& path) {
    std::unique_lock lock(m_thread.mutex());
    m_pending.erase(path);
    m_thread.waitUntil(lock, [&] { return m_writing != path; });
}

void ResumeRecorder::stop() {
    m_thread.stop();
}

bool ResumeRecorder::write(const platform::RandomAccessFile& target, const QString& path, const ResumeRecord& record) {
    return target.flush() && record.save(path);
}

void ResumeRecorder::run() {
    std::unique_lock lock(m_thread.mutex());
    for (;;) {
        // A false return ends the loop and leaves any queued records unwritten.
        if (!m_thread.waitForWork(lock, [this] { return !m_pending.empty(); }))
            return;
        const auto next = m_pending.begin();
        const QString path = next->first;
        // The entry is moved out and erased before unlocking, so a record() for the same path
        // during the write queues anew instead of being lost.
        const Pending pending = std::move(next->second);
        m_pending.erase(next);
        m_writing = path;
        lock.unlock();
        write(*pending.target, path, pending.record);
        lock.lock();
        m_writing.clear();
        m_thread.wake(); // forget() may wait for this write
    }
}

} // namespace kaldoria::download
