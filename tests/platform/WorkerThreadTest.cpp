#include "platform/WorkerThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <vector>

namespace kaldoria::platform {

namespace {

// A queue of numbers that a worker loop takes in order, as the engine's helpers do.
class NumberTaker {
public:
    explicit NumberTaker(std::function<void()> interrupt = {}) : m_thread(std::move(interrupt)) {}

    void start() {
        m_thread.start([this] {
            std::unique_lock lock(m_thread.mutex());
            while (m_thread.waitForWork(lock, [this] { return !m_queue.empty(); })) {
                m_taken.push_back(m_queue.front());
                m_queue.pop_front();
                m_thread.wake();
            }
        });
    }
    void hand(int number) {
        {
            const std::lock_guard lock(m_thread.mutex());
            m_queue.push_back(number);
        }
        m_thread.wake();
    }
    // Waits until the loop took everything handed over.
    std::vector<int> drain() {
        std::unique_lock lock(m_thread.mutex());
        m_thread.waitUntil(lock, [this] { return m_queue.empty(); });
        return m_taken;
    }
    WorkerThread& thread() { return m_thread; }

private:
    std::deque<int> m_queue;
    std::vector<int> m_taken;
    WorkerThread m_thread;
};

} // namespace

// Work handed over before the loop started and while it waits is taken in order, and stop()
// ends a loop that waits for more.
TEST(WorkerThread, LoopTakesWorkHandedBeforeAndAfterItStartsAndEndsOnStop) {
    NumberTaker taker;
    taker.hand(1);
    taker.start();
    taker.hand(2);
    taker.hand(3);
    EXPECT_EQ(taker.drain(), (std::vector<int>{1, 2, 3}));
    taker.thread().stop();
    EXPECT_TRUE(taker.thread().stopRequested());
}

// A loop that waits somewhere else than on the thread's condition is reached through the
// interrupt, which stop() calls once: after stop() its target may be gone.
TEST(WorkerThread, InterruptWakesALoopWaitingElsewhereAndIsNotCalledAfterStop) {
    std::atomic<int> interrupts = 0;
    std::atomic<bool> signalled = false;
    WorkerThread thread([&] {
        ++interrupts;
        signalled = true;
        signalled.notify_one();
    });
    thread.start([&] {
        while (!thread.stopRequested()) {
            signalled.wait(false);
            signalled = false;
        }
    });
    thread.stop();
    const int afterStop = interrupts;
    EXPECT_GE(afterStop, 1);
    thread.stop();
    EXPECT_EQ(interrupts, afterStop);
}

TEST(WorkerThread, StopBeforeStartReturns) {
    int interrupts = 0;
    {
        WorkerThread thread([&] { ++interrupts; });
        thread.stop();
    }
    EXPECT_EQ(interrupts, 1) << "the destructor's stop() must not call the interrupt again";
}

} // namespace kaldoria::platform
