#pragma once

#include "platform/WorkerThread.h"
#include "unpack/PackedFile.h"

#include <deque>
#include <functional>
#include <memory>

namespace kaldoria::update {

// Extracts big files while their archives arrive, one at a time on a thread of its own, so that
// the unpacking of a big file overlaps with its download instead of following it. The
// extraction reads only the bytes its archive holds from its start without a gap, and puts the
// file in place only after the file matched its own digests and the whole archive arrived and
// matched the list (see unpack::ArrivalCheck). An extraction that cannot end that way (the
// archive started again from nothing, failed, differed from the list, or must be whole to be
// read) leaves the old file and no temporary file, and the file is extracted the usual way.
class ArrivingExtraction {
public:
    // How an extraction ended whose whole archive was announced (see whole()); on the
    // extraction's thread.
    using Ended = std::function<void(int task, const unpack::ExtractOutcome& outcome)>;
    using Log = std::function<void(const QString& line)>;

    ArrivingExtraction(Ended ended, Log log);
    // stop().
    ~ArrivingExtraction();

    ArrivingExtraction(const ArrivingExtraction&) = delete;
    ArrivingExtraction& operator=(const ArrivingExtraction&) = delete;

    // Queues the extraction of `file` from `archive`, whose download is about to start.
    void begin(int task, const QString& archive, const unpack::ListedFile& file);
    // The task's archive holds `inOrder` bytes from its start, of `length` (-1 while unknown);
    // fewer than before when it started again from nothing. Any thread.
    void arrived(int task, qint64 inOrder, qint64 length);
    // The task's whole archive arrived and matched the list. True when the task's extraction
    // goes on and `ended` will tell how it went; false when the task has none running (never
    // begun, given up, or still queued, which is then dropped): it is extracted the usual way.
    bool whole(int task);
    // Gives up the task's extraction; returns once it no longer reads the archive.
    void drop(int task);
    // Gives up every extraction and ends the thread.
    void stop();

private:
    struct Extraction;
    class Arrival;

    void run();
    void extract(const std::shared_ptr<Extraction>& extraction);
    std::shared_ptr<Extraction> find(int task) const; // under the mutex

    const Ended m_ended;
    const Log m_log;
    // Under the thread's mutex.
    std::deque<std::shared_ptr<Extraction>> m_queue;
    std::shared_ptr<Extraction> m_running;
    platform::WorkerThread m_thread;
};

} // namespace kaldoria::update
