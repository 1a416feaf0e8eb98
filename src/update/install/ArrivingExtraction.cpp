/*
 * Runs queued extractions one at a time on a worker thread, each reading its archive while the
 * download still feeds it. begin queues an Extraction; arrived and whole update its progress under
 * the thread's mutex and wake the worker; drop and stop mark it given up. The worker's Arrival
 * blocks in waitFor and arrivedWhole until enough bytes arrive, the whole archive arrives, or a
 * give-up or stop happens. Each Extraction is shared between the queue, m_running and the
 * extracting thread, so it outlives its removal from either.
 */
#include "update/install/ArrivingExtraction.h"

#include <algorithm>
#include <optional>

namespace kaldoria::update {

struct ArrivingExtraction::Extraction {
    int task = 0;
    QString archive;
    unpack::ListedFile file;
    // Bytes held from the archive's start without a gap; length stays -1 until the download
    // reports it.
    qint64 inOrder = 0;
    qint64 length = -1;
    bool wholeArrived = false;
    // What was read may differ from what the archive holds now: it started again.
    bool spoiled = false;
    bool dropped = false;

    bool givenUp() const { return spoiled || dropped; }
};

// The archive of the running extraction as the extracting thread waits for it.
class ArrivingExtraction::Arrival final : public unpack::ArrivingArchive {
public:
    Arrival(platform::WorkerThread& thread, Extraction& extraction) : m_thread(thread), m_extraction(extraction) {}

    bool waitFor(qint64 bytes) override {
        std::unique_lock lock(m_thread.mutex());
        const Extraction& e = m_extraction;
        m_thread.waitUntil(lock, [&] {
            // Reaching the known length also ends the wait, so a read past the archive's end does
            // not block forever.
            return m_thread.stopRequested() || e.givenUp() || e.wholeArrived || e.inOrder >= bytes ||
                   (e.length >= 0 && e.inOrder >= e.length);
        });
        // A stop or give-up returns false even when enough bytes did arrive, so the extraction
        // abandons its work.
        return !m_thread.stopRequested() && !e.givenUp();
    }

    bool arrivedWhole() override {
        std::unique_lock lock(m_thread.mutex());
        const Extraction& e = m_extraction;
        m_thread.waitUntil(lock, [&] { return m_thread.stopRequested() || e.givenUp() || e.wholeArrived; });
        return !m_thread.stopRequested() && !e.givenUp() && e.wholeArrived;
    }

private:
    platform::WorkerThread& m_thread;
    Extraction& m_extraction;
};

ArrivingExtraction::ArrivingExtraction(Ended ended, Log log) : m_ended(std::move(ended)), m_log(std::move(log)) {
    // m_thread is declared last, so the queue and callbacks already exist when run starts using
    // them.
    m_thread.start([this] { run(); });
}

ArrivingExtraction::~ArrivingExtraction() {
    stop();
}

void ArrivingExtraction::begin(int task, const QString& archive, const unpack::ListedFile& file) {
    auto extraction = std::make_shared<Extraction>();
    extraction->task = task;
    extraction->archive = archive;
    extraction->file = file;
    {
        const std::lock_guard lock(m_thread.mutex());
        m_queue.push_back(std::move(extraction));
    }
    m_thread.wake();
}

std::shared_ptr<ArrivingExtraction::Extraction> ArrivingExtraction::find(int task) const {
    if (m_running && m_running->task == task)
        return m_running;
    const auto queued = std::find_if(m_queue.begin(), m_queue.end(), [task](const auto& e) { return e->task == task; });
    return queued != m_queue.end() ? *queued : nullptr;
}

void ArrivingExtraction::arrived(int task, qint64 inOrder, qint64 length) {
    {
        const std::lock_guard lock(m_thread.mutex());
        const std::shared_ptr<Extraction> extraction = find(task);
        if (!extraction)
            return;
        // A smaller count for the running extraction means the archive started again, for example
        // 5000 bytes then 0: what was read may no longer match, so it is spoiled. A queued one has
        // read nothing and just takes the new count.
        if (inOrder < extraction->inOrder && extraction == m_running)
            extraction->spoiled = true;
        extraction->inOrder = inOrder;
        if (length >= 0)
            extraction->length = length;
    }
    m_thread.wake();
}

bool ArrivingExtraction::whole(int task) {
    {
        const std::lock_guard lock(m_thread.mutex());
        // A still-queued task is removed here and false returned, so the caller extracts it the
        // usual way.
        std::erase_if(m_queue, [task](const auto& e) { return e->task == task; });
        if (!m_running || m_running->task != task || m_running->givenUp())
            return false;
        m_running->wholeArrived = true;
    }
    m_thread.wake();
    return true;
}

void ArrivingExtraction::drop(int task) {
    std::unique_lock lock(m_thread.mutex());
    std::erase_if(m_queue, [task](const auto& e) { return e->task == task; });
    if (!m_running || m_running->task != task)
        return;
    // The pointer is kept so that the wait compares against this very extraction; a later
    // extraction of the same task number cannot satisfy it.
    const std::shared_ptr<Extraction> running = m_running;
    running->dropped = true;
    lock.unlock();
    m_thread.wake();
    lock.lock();
    // Returns only after extract cleared m_running, so the archive is no longer read once drop
    // returns.
    m_thread.waitUntil(lock, [&] { return m_running != running; });
}

void ArrivingExtraction::stop() {
    {
        const std::lock_guard lock(m_thread.mutex());
        m_queue.clear();
        // Marking the running one dropped makes its waits return false, so the worker can reach
        // waitForWork and end.
        if (m_running)
            m_running->dropped = true;
    }
    m_thread.stop();
}

void ArrivingExtraction::run() {
    for (;;) {
        std::shared_ptr<Extraction> next;
        {
            std::unique_lock lock(m_thread.mutex());
            // A false result from waitForWork ends the loop and with it the thread.
            if (!m_thread.waitForWork(lock, [this] { return !m_queue.empty(); }))
                return;
            next = m_queue.front();
            m_queue.pop_front();
            // m_running is set under the same lock as the pop, so find sees the task either queued
            // or running, never neither.
            m_running = next;
        }
        extract(next);
    }
}

void ArrivingExtraction::extract(const std::shared_ptr<Extraction>& extraction) {
    Arrival arrival(m_thread, *extraction);
    unpack::ListedFile file = extraction->file;
    // The copy points at this stack-held Arrival, which lives until ExtractListedFile returns.
    file.arriving = &arrival;
    const unpack::ExtractOutcome outcome = unpack::ExtractListedFile(extraction->archive, file);
    bool announced = false;
    bool dropped = false;
    {
        const std::lock_guard lock(m_thread.mutex());
        // Clearing m_running and reading the flags happen under one lock: a whole() after this
        // finds no running task and returns false, and ended is never owed for it.
        m_running.reset();
        dropped = extraction->dropped;
        announced = extraction->wholeArrived && !dropped;
    }
    // Wakes a drop() that waits for m_running to change.
    m_thread.wake();
    // A dropped extraction is not logged, because its give-up was asked for.
    if (!outcome.extracted && !dropped)
        m_log(QStringLiteral("Unpack while arriving given up: ") + extraction->file.name.mid(1) + QStringLiteral(" (") +
              outcome.reason + QStringLiteral(")"));
    if (announced)
        m_ended(extraction->task, outcome);
}

} // namespace kaldoria::update
