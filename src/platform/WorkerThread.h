#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace kaldoria::platform {

// A thread that runs one loop until it is asked to stop. The state the loop waits on is guarded
// by the thread's mutex; whoever changes that state wakes the loop, and stop() raises the flag
// the loop checks, wakes it and waits for it to end.
class WorkerThread {
public:
    // `interrupt` also wakes a loop that waits somewhere else than on the thread's condition (in
    // curl_multi_poll, say); it is called after every wake() and by stop().
    explicit WorkerThread(std::function<void()> interrupt = {});
    // stop().
    ~WorkerThread();

    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Runs `loop` on the thread; it should return soon after stopRequested() turns true.
    void start(std::function<void()> loop);

    // Guards what the loop waits on; any thread.
    std::mutex& mutex() { return m_mutex; }
    // Wakes the loop and every waitUntil(); call it after changing, under the mutex, what they
    // wait on.
    void wake();
    // Any thread: whether stop() was called.
    bool stopRequested() const { return m_stopping; }
    // On the loop's thread, `lock` holding mutex(): waits until `ready()` or a stop request;
    // false when the loop is to end.
    template <class Ready> bool waitForWork(std::unique_lock<std::mutex>& lock, Ready ready) {
        m_wake.wait(lock, [&] { return m_stopping || ready(); });
        return !m_stopping;
    }
    // `lock` holding mutex(): waits until `done()`, which the loop makes true and announces with
    // wake(); not ended by a stop request.
    template <class Done> void waitUntil(std::unique_lock<std::mutex>& lock, Done done) { m_wake.wait(lock, done); }

    // Asks the loop to end and returns when its thread has; any thread but the loop's own.
    // Further calls return at once.
    void stop();

private:
    const std::function<void()> m_interrupt;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::atomic<bool> m_stopping = false;
    bool m_ended = false; // stop() has returned: the interrupt's target may be gone
    std::thread m_thread;
};

} // namespace kaldoria::platform
