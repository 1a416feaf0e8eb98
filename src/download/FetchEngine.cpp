#include "download/FetchEngine.h"

#include "download/FileAssembly.h"
#include "download/FileUpkeep.h"
#include "download/RangeTransfer.h"
#include "download/RateTurns.h"
#include "download/ServerScheduler.h"
#include "download/SlowTransferWatch.h"
#include "net/CurlRequest.h"
#include "platform/WorkerThread.h"

#include <QRandomGenerator>

#include <curl/curl.h>

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace kaldoria::download {

namespace {

using Clock = std::chrono::steady_clock;
using Kind = DownloadFailure::Kind;

// Failures that a new attempt may heal.
bool mayHeal(const DownloadFailure& failure) {
    return failure.kind == Kind::Transfer || failure.kind == Kind::Connect ||
           (failure.kind == Kind::HttpStatus && failure.httpStatus >= 500);
}

// The pause before a range's next attempt after its `failures`-th failed one of a round: drawn
// between half and one and a half times the configured pause, so that transfers that failed
// together do not come back together.
Clock::duration pauseAfter(const FetchOptions& options, int failures) {
    const std::vector<std::chrono::milliseconds>& pauses = options.retryPauses;
    if (pauses.empty())
        return {};
    const std::chrono::milliseconds pause = pauses[size_t(std::clamp(failures - 1, 0, int(pauses.size()) - 1))];
    const double spread = 0.5 + QRandomGenerator::global()->generateDouble();
    return std::chrono::duration_cast<Clock::duration>(pause * spread);
}

} // namespace

class FetchEngine::Worker {
public:
    Worker(FetchOptions options, ProgressHandler progress, DoneHandler done, ResumeHandler resumed,
           ArrivalHandler arrived);
    ~Worker();

    void fetch(FetchJob job);
    void stop();
    std::vector<ServerTally> servers();

private:
    void run();
    void takeQueued();
    void startTransfers();
    void startRange(const std::shared_ptr<FileAssembly>& file, int range, int server);
    // Makes room in libcurl's connection limits for the servers of a newly queued job.
    void addServers(const FetchJob& job);
    // A transfer that failed with a file's other servers left: the range goes to another
    // server. False when the failure stays the range's own.
    bool leaveServer(const RangeTransfer& transfer, const DownloadFailure& failure);
    // The end of a transfer taken out of the engine, for its server's tally and its file's.
    void countTransfer(const RangeTransfer& transfer);
    bool stealFromStraggler();
    // Cuts every transfer the watchdog finds too slow: its range keeps what arrived and the rest
    // is asked for again on a new connection. True when a transfer was cut.
    bool cutSlowTransfers();
    // Cuts every transfer whose server gave no first answer in time (FetchOptions::
    // firstAnswerTime); its server counts as unreachable. True when a transfer was cut.
    bool cutUnanswered();
    // Hands what the answers that began showed of their servers to the scheduler.
    void takeFirstAnswers();
    // Takes the transfer of `easy` out of the engine; null when it is not there.
    std::unique_ptr<RangeTransfer> takeTransfer(CURL* easy);
    void finishTransfer(CURL* easy, CURLcode code);
    // A transfer that failed: its range is asked for again after a pause, on another server at
    // once when the file has one, until the range had its attempts; then the file fails, or when
    // the last attempt's connection broke (`broke`), has another round while rounds are left.
    void retryOrEnd(const RangeTransfer& transfer, const DownloadFailure& failure, bool broke);
    // Ends every file whose digest arrived.
    void takeDigests();
    void restartWhole(FileAssembly& file);
    void startOver(FileAssembly& file);
    // The server's file was replaced while this one arrived: what arrived is of the old one.
    // It starts again from its first byte, until it did so `attemptsPerRange` times; then it
    // fails with `failure` and nothing of it is kept.
    void startOverChanged(const std::shared_ptr<FileAssembly>& file, const DownloadFailure& failure);
    // Ends the file's transfers, digest and control file, then resets it with `reset`.
    void beginAgain(FileAssembly& file, void (FileAssembly::*reset)());
    void endFile(const std::shared_ptr<FileAssembly>& file, DownloadFailure failure, const QByteArray& md5 = {},
                 const std::optional<trust::Sha256Digest>& sha256 = {});
    void removeTransfersOf(const FileAssembly& file);
    void reportProgress();

    const FetchOptions m_options;
    const ProgressHandler m_progress;
    const DoneHandler m_done;
    const ResumeHandler m_resumed;
    const ArrivalHandler m_arrived;
    CURLM* m_multi = nullptr;

    // Its mutex guards what other threads hand over: the queue and the tallies.
    platform::WorkerThread m_thread{[this] { curl_multi_wakeup(m_multi); }};
    std::deque<FetchJob> m_queued; // handed over, not yet seen by the engine's thread

    // The rest belongs to the engine's thread.
    std::deque<FetchJob> m_waiting;
    std::vector<std::shared_ptr<FileAssembly>> m_open; // started, in the order they started
    // Fetched whole, waiting for the digest of their bytes, by digest key.
    std::map<quint64, std::shared_ptr<FileAssembly>> m_digesting;
    std::vector<std::unique_ptr<RangeTransfer>> m_transfers;
    std::unordered_map<quint64, qint64> m_reported;
    std::unordered_map<quint64, qint64> m_reportedInOrder;
    Clock::time_point m_nextReport = Clock::now();
    RateTurns m_turns;
    ServerScheduler m_servers;
    std::vector<ServerTally> m_tallies; // under the mutex: the servers as of the last transfer's end
    SlowTransferWatch m_slowWatch;
    FileUpkeep m_upkeep;
};

FetchEngine::Worker::Worker(FetchOptions options, ProgressHandler progress, DoneHandler done, ResumeHandler resumed,
                            ArrivalHandler arrived)
    : m_options(options), m_progress(std::move(progress)), m_done(std::move(done)), m_resumed(std::move(resumed)),
      m_arrived(std::move(arrived)), m_turns(options.maxBytesPerSecond), m_servers(options), m_slowWatch(options),
      m_upkeep(options.digest, [this] { m_thread.wake(); }) {
    net::initialiseCurl();
    m_multi = curl_multi_init();
    const long connections = m_servers.connectionsPerServer();
    curl_multi_setopt(m_multi, CURLMOPT_MAX_TOTAL_CONNECTIONS, connections);
    curl_multi_setopt(m_multi, CURLMOPT_MAX_HOST_CONNECTIONS, connections);
    curl_multi_setopt(m_multi, CURLMOPT_MAXCONNECTS, connections);
    m_thread.start([this] { run(); });
}

FetchEngine::Worker::~Worker() {
    stop();
    curl_multi_cleanup(m_multi);
}

void FetchEngine::Worker::fetch(FetchJob job) {
    {
        const std::lock_guard lock(m_thread.mutex());
        m_queued.push_back(std::move(job));
    }
    m_thread.wake();
}

void FetchEngine::Worker::stop() {
    m_thread.stop();
}

void FetchEngine::Worker::run() {
    const int pollMs = int(std::max<qint64>(10, m_options.progressInterval.count()));
    for (;;) {
        takeQueued();
        if (m_thread.stopRequested())
            break;
        startTransfers();
        m_turns.resumePaused(m_transfers);
        int running = 0;
        curl_multi_perform(m_multi, &running);
        takeFirstAnswers();
        bool finished = false;
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(m_multi, &queued)) {
            if (message->msg == CURLMSG_DONE) {
                finishTransfer(message->easy_handle, message->data.result);
                finished = true;
            }
        }
        finished = cutSlowTransfers() || finished;
        finished = cutUnanswered() || finished;
        m_upkeep.follow(m_open, Clock::now());
        takeDigests();
        reportProgress();
        if (!finished)
            curl_multi_poll(m_multi, nullptr, 0, m_turns.pollTimeout(m_transfers, pollMs, Clock::now()), nullptr);
    }
    m_upkeep.stop();
    for (const auto& transfer : m_transfers)
        curl_multi_remove_handle(m_multi, transfer->easy());
    m_transfers.clear();
    for (const auto& file : m_open)
        m_upkeep.setAside(*file);
    for (const auto& [key, file] : m_digesting) {
        m_upkeep.dropRecord(*file);
        file->discard();
    }
    m_open.clear();
    m_digesting.clear();
    m_waiting.clear();
    m_servers.clear();
}

void FetchEngine::Worker::takeQueued() {
    const std::lock_guard lock(m_thread.mutex());
    while (!m_queued.empty()) {
        addServers(m_queued.front());
        m_waiting.push_back(std::move(m_queued.front()));
        m_queued.pop_front();
    }
}

void FetchEngine::Worker::startTransfers() {
    for (;;) {
        // The remaining ranges of started files go first, so that files finish in order.
        std::shared_ptr<FileAssembly> file;
        int range = -1;
        for (const auto& open : m_open) {
            range = open->nextIdleRange(Clock::now());
            if (range >= 0) {
                file = open;
                break;
            }
        }
        if (!file && m_waiting.empty()) {
            if (!stealFromStraggler())
                return;
            continue;
        }
        const int server = m_servers.serverFor(file ? file->job() : m_waiting.front(), file.get(), Clock::now());
        if (server < 0)
            return;
        if (file) {
            startRange(file, range, server);
            continue;
        }
        file = std::make_shared<FileAssembly>(std::move(m_waiting.front()), m_options.rangeBytes);
        m_waiting.pop_front();
        if (DownloadFailure failure = file->open(); failure.kind != Kind::None) {
            FetchOutcome outcome;
            outcome.id = file->job().id;
            outcome.failure = failure;
            m_done(outcome);
            continue;
        }
        m_open.push_back(file);
        m_servers.opened(*file);
        m_upkeep.begin(*file);
        if (file->resumedBytes() > 0 && m_resumed)
            m_resumed(file->job().id, file->resumedBytes());
        startRange(file, file->nextIdleRange(Clock::now()), server);
    }
}

void FetchEngine::Worker::addServers(const FetchJob& job) {
    if (!m_servers.addServers(job))
        return;
    const long connections = m_servers.connectionsPerServer() * m_servers.servers();
    curl_multi_setopt(m_multi, CURLMOPT_MAX_TOTAL_CONNECTIONS, connections);
    curl_multi_setopt(m_multi, CURLMOPT_MAXCONNECTS, connections);
}

bool FetchEngine::Worker::leaveServer(const RangeTransfer& transfer, const DownloadFailure& failure) {
    if (!m_servers.leave(*transfer.file, transfer.server, failure))
        return false;
    // Bytes of a file that comes whole cannot be continued elsewhere.
    if (transfer.file->whole())
        restartWhole(*transfer.file);
    return true;
}

void FetchEngine::Worker::countTransfer(const RangeTransfer& transfer) {
    m_servers.ended(*transfer.file, transfer.server, transfer.received, Clock::now());
    const std::lock_guard lock(m_thread.mutex());
    m_tallies = m_servers.tallies(Clock::now());
}

std::vector<ServerTally> FetchEngine::Worker::servers() {
    const std::lock_guard lock(m_thread.mutex());
    return m_tallies;
}

void FetchEngine::Worker::startRange(const std::shared_ptr<FileAssembly>& file, int range, int server) {
    auto transfer = std::make_unique<RangeTransfer>(file, range, server, m_options, m_turns.limiter(), m_slowWatch);
    transfer->sequence = m_turns.nextSequence();
    transfer->bytes().running = true;
    m_servers.started(server, Clock::now());
    curl_multi_add_handle(m_multi, transfer->easy());
    m_transfers.push_back(std::move(transfer));
}

// With nothing left to start, a free connection takes over the second half of the running range
// with the most bytes still to come, so that the last ranges of an update, or of one large file,
// do not hold everything up on a few connections while the others idle.
bool FetchEngine::Worker::stealFromStraggler() {
    RangeTransfer* straggler = nullptr;
    qint64 most = m_options.stealBytes;
    for (const auto& transfer : m_transfers) {
        const qint64 left = transfer->bytesToCome();
        if (left > most) {
            most = left;
            straggler = transfer.get();
        }
    }
    if (!straggler)
        return false;
    const int server = m_servers.serverFor(straggler->file->job(), straggler->file.get(), Clock::now());
    if (server < 0)
        return false;
    const qint64 at = straggler->file->ranges()[size_t(straggler->range)].next() + most / 2;
    const int taken = straggler->file->split(straggler->range, at);
    straggler->shortened = true;
    startRange(straggler->file, taken, server);
    return true;
}

bool FetchEngine::Worker::cutSlowTransfers() {
    std::vector<SlowTransferWatch::Watched> watched;
    watched.reserve(m_transfers.size());
    for (const auto& transfer : m_transfers) {
        watched.push_back({.rate = transfer->rate ? &*transfer->rate : nullptr,
                           .received = transfer->received,
                           .exempt = transfer->reachedEnd || transfer->paused,
                           .whole = transfer->file->whole()});
    }
    const std::vector<SlowTransferWatch::Slowness> found = m_slowWatch.judge(watched, Clock::now());
    std::vector<std::pair<CURL*, SlowTransferWatch::Slowness>> slow;
    for (size_t i = 0; i < found.size(); ++i) {
        if (found[i] != SlowTransferWatch::Slowness::None)
            slow.emplace_back(m_transfers[i]->easy(), found[i]);
    }
    for (const auto& [easy, slowness] : slow) {
        // A file that failed through an earlier cut took its other transfers with it.
        const std::unique_ptr<RangeTransfer> transfer = takeTransfer(easy);
        if (!transfer)
            continue;
        FileAssembly::Range& range = transfer->file->ranges()[size_t(transfer->range)];
        range.running = false;
        range.freshConnection = true;
        // Below the fixed floor the cut is one of the range's attempts (of the whole file's, for
        // a file that comes whole), so that a trickling server fails the file.
        if (slowness == SlowTransferWatch::Slowness::BelowFloor)
            retryOrEnd(*transfer, m_slowWatch.countedCut(), false);
    }
    return !slow.empty();
}

bool FetchEngine::Worker::cutUnanswered() {
    std::vector<CURL*> silent;
    for (const auto& transfer : m_transfers) {
        if (transfer->unanswered(Clock::now(), m_options.firstAnswerTime))
            silent.push_back(transfer->easy());
    }
    for (CURL* easy : silent) {
        // A file that failed through an earlier cut took its other transfers with it.
        const std::unique_ptr<RangeTransfer> transfer = takeTransfer(easy);
        if (!transfer)
            continue;
        FileAssembly::Range& range = transfer->bytes();
        range.running = false;
        range.freshConnection = true;
        retryOrEnd(*transfer, RangeTransfer::noAnswer(m_options.firstAnswerTime), false);
    }
    return !silent.empty();
}

void FetchEngine::Worker::takeFirstAnswers() {
    for (const auto& transfer : m_transfers) {
        if (transfer->firstAnswer) {
            m_servers.answered(transfer->server, transfer->firstAnswer->wait, transfer->firstAnswer->multiplexed);
            transfer->firstAnswer.reset();
        }
    }
}

std::unique_ptr<RangeTransfer> FetchEngine::Worker::takeTransfer(CURL* easy) {
    const auto at = std::find_if(m_transfers.begin(), m_transfers.end(),
                                 [easy](const auto& transfer) { return transfer->easy() == easy; });
    if (at == m_transfers.end())
        return nullptr;
    std::unique_ptr<RangeTransfer> transfer = std::move(*at);
    m_transfers.erase(at);
    curl_multi_remove_handle(m_multi, easy);
    countTransfer(*transfer);
    return transfer;
}

void FetchEngine::Worker::finishTransfer(CURL* easy, CURLcode code) {
    std::unique_ptr<RangeTransfer> transfer = takeTransfer(easy);
    if (!transfer)
        return;
    const std::shared_ptr<FileAssembly> file = transfer->file;
    FileAssembly::Range& range = file->ranges()[size_t(transfer->range)];
    range.running = false;
    if (transfer->restartWhole) {
        restartWhole(*file);
        return;
    }
    if (transfer->startOver) {
        startOver(*file);
        return;
    }
    const DownloadFailure failure = transfer->failure(code, m_options.stallTime);
    if (failure.kind == Kind::None) {
        m_servers.succeeded(transfer->server);
        m_slowWatch.noteFinished(transfer->received, transfer->began, Clock::now());
        file->complete(transfer->range);
        if (file->allDone()) {
            // The file is whole; it is reported once its digest has caught up.
            std::erase(m_open, file);
            m_digesting[file->digestKey()] = file;
            m_upkeep.complete(*file);
        }
        return;
    }
    retryOrEnd(*transfer, failure, transfer->connectionBroke(code));
}

void FetchEngine::Worker::retryOrEnd(const RangeTransfer& transfer, const DownloadFailure& failure, bool broke) {
    const std::shared_ptr<FileAssembly> file = transfer.file;
    if (leaveServer(transfer, failure))
        return; // asked for again from where it stopped, on another server
    if (failure.kind == Kind::Changed)
        return startOverChanged(file, failure);
    FileAssembly::Range& range = file->ranges()[size_t(transfer.range)];
    if (!mayHeal(failure)) {
        endFile(file, failure);
        return;
    }
    Clock::duration pause = pauseAfter(m_options, ++range.failures);
    if (range.failures >= m_options.attemptsPerRange) {
        if (!broke || file->extraRounds() >= m_options.extraRounds) {
            endFile(file, failure);
            return;
        }
        file->beginExtraRound();
        range.failures = 0;
        pause = pauseAfter(m_options, int(m_options.retryPauses.size()));
    }
    // Asked for again from where it stopped, once the pause is over; the other files go on
    // meanwhile.
    const int failures = range.failures;
    if (file->whole())
        restartWhole(*file);
    FileAssembly::Range& again = file->whole() ? file->ranges().front() : range;
    again.failures = failures;
    again.notBefore = Clock::now() + pause;
}

void FetchEngine::Worker::takeDigests() {
    for (const FileUpkeep::Digest& digest : m_upkeep.takeDigests()) {
        const auto at = m_digesting.find(digest.key);
        if (at == m_digesting.end())
            continue;
        const std::shared_ptr<FileAssembly> file = at->second;
        m_digesting.erase(at);
        if (digest.readError != 0)
            endFile(file, DownloadFailure::fromWriteError(digest.readError, 0, 0));
        else
            endFile(file, {}, digest.md5, digest.sha256);
    }
}

void FetchEngine::Worker::restartWhole(FileAssembly& file) {
    beginAgain(file, &FileAssembly::restartWhole);
}

void FetchEngine::Worker::startOver(FileAssembly& file) {
    beginAgain(file, &FileAssembly::startOver);
    if (m_resumed)
        m_resumed(file.job().id, 0);
}

void FetchEngine::Worker::startOverChanged(const std::shared_ptr<FileAssembly>& file, const DownloadFailure& failure) {
    if (file->changes() >= m_options.attemptsPerRange)
        return endFile(file, failure);
    file->countChange();
    beginAgain(*file, &FileAssembly::startOver);
}

void FetchEngine::Worker::beginAgain(FileAssembly& file, void (FileAssembly::*reset)()) {
    removeTransfersOf(file);
    m_upkeep.forget(file);
    m_upkeep.dropRecord(file);
    (file.*reset)();
    m_servers.forgetBytes(file);
    if (m_arrived) {
        m_reportedInOrder[file.job().id] = 0;
        m_arrived(file.job().id, 0, -1);
    }
    m_upkeep.begin(file);
}

void FetchEngine::Worker::endFile(const std::shared_ptr<FileAssembly>& file, DownloadFailure failure,
                                  const QByteArray& md5, const std::optional<trust::Sha256Digest>& sha256) {
    removeTransfersOf(*file);
    std::erase(m_open, file);
    m_upkeep.forget(*file);
    m_reported.erase(file->job().id);
    m_reportedInOrder.erase(file->job().id);
    FetchOutcome outcome;
    outcome.id = file->job().id;
    outcome.failure = std::move(failure);
    outcome.bytesFrom = m_servers.close(*file);
    outcome.changes = file->changes();
    if (outcome.ok()) {
        outcome.md5 = md5;
        outcome.sha256 = sha256;
        outcome.length = file->received();
        m_upkeep.dropRecord(*file);
        file->close();
    } else if (mayHeal(outcome.failure)) {
        m_upkeep.setAside(*file); // a later fetch may take up what arrived
    } else {
        m_upkeep.dropRecord(*file);
        file->discard();
    }
    m_done(outcome);
}

void FetchEngine::Worker::removeTransfersOf(const FileAssembly& file) {
    for (auto it = m_transfers.begin(); it != m_transfers.end();) {
        if ((*it)->file.get() == &file) {
            curl_multi_remove_handle(m_multi, (*it)->easy());
            countTransfer(**it);
            it = m_transfers.erase(it);
        } else {
            ++it;
        }
    }
}

void FetchEngine::Worker::reportProgress() {
    if ((!m_progress && !m_arrived) || Clock::now() < m_nextReport)
        return;
    m_nextReport = Clock::now() + m_options.progressInterval;
    for (const auto& file : m_open) {
        const quint64 id = file->job().id;
        const qint64 received = file->received();
        qint64& reported = m_reported[id];
        if (m_progress && received != reported) {
            reported = received;
            m_progress(id, received, file->length());
        }
        if (!m_arrived)
            continue;
        const qint64 inOrder = file->inOrder();
        qint64& reportedInOrder = m_reportedInOrder[id];
        if (inOrder != reportedInOrder) {
            reportedInOrder = inOrder;
            m_arrived(id, inOrder, file->length());
        }
    }
}

FetchEngine::FetchEngine(FetchOptions options, ProgressHandler progress, DoneHandler done, ResumeHandler resumed,
                         ArrivalHandler arrived)
    : m_worker(std::make_unique<Worker>(options, std::move(progress), std::move(done), std::move(resumed),
                                        std::move(arrived))) {}

FetchEngine::~FetchEngine() = default;

void FetchEngine::fetch(FetchJob job) {
    m_worker->fetch(std::move(job));
}

void FetchEngine::stop() {
    m_worker->stop();
}

std::vector<ServerTally> FetchEngine::servers() const {
    return m_worker->servers();
}

} // namespace kaldoria::download
