#pragma once

#include "download/DownloadFailure.h"
#include "download/FetchJob.h"
#include "download/TransferRate.h"

#include <chrono>
#include <span>
#include <vector>

namespace kaldoria::download {

// The throughput watchdog of the fetch engine (see FetchOptions::slowRate): told how far each
// running transfer got, it answers which to cut and whether the cut counts as one of the
// range's attempts. It remembers the best rate a transfer reached lately, so that a connection
// that lags far behind the others is given up even when it is above the fixed floor.
class SlowTransferWatch {
public:
    using Clock = std::chrono::steady_clock;

    // How a transfer fares: a cut below the fixed floor counts as one of its range's attempts, a
    // cut below only the share of the best rate does not.
    enum class Slowness { None, BelowShare, BelowFloor };

    // One running transfer as the watch is told of it at each look.
    struct Watched {
        TransferRate* rate = nullptr; // null until its first byte arrived
        qint64 received = 0;          // its body bytes so far
        bool exempt = false;          // waiting for its turn under the rate limit, or has all it wants
        bool whole = false;           // its file comes whole: a cut would start it from nothing
    };

    explicit SlowTransferWatch(const FetchOptions& options);

    // The rate of a transfer whose first byte arrived at `firstByte`.
    TransferRate rateFrom(Clock::time_point firstByte) const { return TransferRate(m_window, firstByte); }

    // Notes how far every transfer got by `now` and judges each: one answer per transfer, in
    // their order.
    std::vector<Slowness> judge(std::span<const Watched> transfers, Clock::time_point now);

    // A transfer that ended well at `now` after `received` bytes, asked for at `began`.
    void noteFinished(qint64 received, Clock::time_point began, Clock::time_point now);

    // The failure of a transfer cut below the fixed floor.
    DownloadFailure countedCut() const;

private:
    // Keeps `bytesPerSecond` as the best recent rate when it is higher, or the best is stale.
    void noteBestRate(double bytesPerSecond, Clock::time_point now);

    const Clock::duration m_grace;
    const Clock::duration m_window;
    const double m_share;
    // FetchOptions::slowRate, lowered under a rate limit.
    const double m_fixedFloor;
    double m_bestRate = 0;
    Clock::time_point m_bestAt;
};

} // namespace kaldoria::download
