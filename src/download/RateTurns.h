#pragma once

#include "download/RateLimiter.h"

#include <memory>
#include <vector>

namespace kaldoria::download {

class RangeTransfer;

// Under a rate limit, the transfers share one budget (RateLimiter) and take turns at it: a
// transfer that finds the budget spent pauses itself, and the paused ones go on again in the
// order they started, beginning after the one that went on last.
class RateTurns {
public:
    using Clock = RateLimiter::Clock;

    // `bytesPerSecond` 0: no limit, and no transfer ever pauses.
    explicit RateTurns(qint64 bytesPerSecond) : m_limiter(bytesPerSecond) {}

    RateLimiter& limiter() { return m_limiter; }
    // The place of a new transfer in the order of turns.
    quint64 nextSequence() { return ++m_lastSequence; }
    // Lets paused transfers go on while the budget allows; `transfers` in the order they started.
    // The clock is read anew before each, as a transfer that goes on may take bytes at once.
    void resumePaused(const std::vector<std::unique_ptr<RangeTransfer>>& transfers);
    // How long the engine may wait for network events: `pollMs`, or less when a paused transfer
    // may go on sooner.
    int pollTimeout(const std::vector<std::unique_ptr<RangeTransfer>>& transfers, int pollMs, Clock::time_point now);

private:
    RateLimiter m_limiter;
    quint64 m_lastSequence = 0;
    quint64 m_lastResumed = 0;
};

} // namespace kaldoria::download
