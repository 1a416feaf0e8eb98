/*
 * Lets paused transfers go on by turns under one shared rate budget, and shortens the engine's
 * wait so that a paused transfer is not kept past the moment the budget allows bytes again.
 */
#include "download/RateTurns.h"

#include "download/RangeTransfer.h"

#include <algorithm>

namespace kaldoria::download {

void RateTurns::resumePaused(const std::vector<std::unique_ptr<RangeTransfer>>& transfers) {
    if (!m_limiter.limits())
        return;
    // A transfer that takes more than the budget allows pauses itself again.
    const auto turn = std::partition_point(transfers.begin(), transfers.end(), [this](const auto& transfer) {
        return transfer->sequence <= m_lastResumed;
    });
    std::vector<RangeTransfer*> order;
    for (auto it = turn; it != transfers.end(); ++it)
        order.push_back(it->get());
    for (auto it = transfers.begin(); it != turn; ++it)
        order.push_back(it->get());
    for (RangeTransfer* transfer : order) {
        if (!transfer->paused)
            continue;
        // Stops at the first paused transfer the budget cannot cover yet, so the rest keep their
        // place for the next call.
        if (m_limiter.untilReady(Clock::now()).count() > 0)
            return;
        m_lastResumed = transfer->sequence;
        transfer->goOn();
    }
}

int RateTurns::pollTimeout(const std::vector<std::unique_ptr<RangeTransfer>>& transfers, int pollMs,
                           Clock::time_point now) {
    const bool anyPaused =
        std::any_of(transfers.begin(), transfers.end(), [](const auto& transfer) { return transfer->paused; });
    if (!anyPaused)
        return pollMs;
    // E.g. pollMs 100 with 30 ms until the budget is ready gives 30; the min keeps the result
    // within int.
    return int(std::min<qint64>(pollMs, m_limiter.untilReady(now).count()));
}

} // namespace kaldoria::download
