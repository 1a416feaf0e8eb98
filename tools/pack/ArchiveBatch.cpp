/*
 * Runs archive jobs on a thread pool sized to the machine's cores, starting them largest client
 * file first, and reports progress from the calling thread while it waits. Each worker writes only
 * its own slot of outcomes, so the result keeps the jobs' order. Once a job fails, jobs that have
 * not begun yet return at once and keep a default Outcome.
 */
#include "ArchiveBatch.h"

#include <QFileInfo>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <numeric>

namespace kaldoria::pack {

namespace {

constexpr int kProgressMs = 250;

} // namespace

std::vector<ArchiveJob::Outcome> ArchiveBatch::run(const std::vector<ArchiveJob>& jobs, const QString& rarProgram,
                                                   const Progress& progress) {
    std::vector<qint64> sizes;
    for (const ArchiveJob& job : jobs)
        sizes.push_back(QFileInfo(job.file).size());
    std::vector<std::size_t> order(jobs.size());
    std::iota(order.begin(), order.end(), 0);
    // stable_sort keeps equal sizes in list order: sizes 5, 9, 5 give the order 1, 0, 2.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return sizes[a] > sizes[b]; });

    // Each worker writes only its job's outcome; the counters are all the threads share.
    std::vector<ArchiveJob::Outcome> outcomes(jobs.size());
    std::atomic<int> filesDone = 0;
    std::atomic<qint64> bytesDone = 0;
    std::atomic<bool> failed = false;
    QThreadPool pool;
    pool.setMaxThreadCount(QThread::idealThreadCount());
    for (const std::size_t i : order) {
        pool.start([&, i] {
            // A skipped job adds nothing to the counters, so after a failure the final progress
            // counts fewer files than were listed.
            if (failed)
                return;
            outcomes[i] = jobs[i].run(rarProgram);
            if (!outcomes[i].error.isEmpty())
                failed = true;
            bytesDone += sizes[i];
            ++filesDone;
        });
    }
    // waitForDone returns false after 250 ms while work remains. The extra call after the loop
    // reports the final counts.
    while (!pool.waitForDone(kProgressMs))
        progress(filesDone, bytesDone);
    progress(filesDone, bytesDone);
    return outcomes;
}

} // namespace kaldoria::pack
