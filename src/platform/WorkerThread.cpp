#include "platform/WorkerThread.h"

namespace kaldoria::platform {

WorkerThread::WorkerThread(std::function<void()> interrupt) : m_interrupt(std::move(interrupt)) {}

WorkerThread::~WorkerThread() {
    stop();
}

void WorkerThread::start(std::function<void()> loop) {
    m_thread = std::thread(std::move(loop));
}

void WorkerThread::wake() {
    m_wake.notify_all();
    if (m_interrupt)
        m_interrupt();
}

void WorkerThread::stop() {
    {
        // Raised under the mutex, so that a loop between its check and its wait cannot miss it.
        const std::lock_guard lock(m_mutex);
        if (m_ended)
            return;
        m_stopping = true;
    }
    wake();
    if (m_thread.joinable())
        m_thread.join();
    const std::lock_guard lock(m_mutex);
    m_ended = true;
}

} // namespace kaldoria::platform
