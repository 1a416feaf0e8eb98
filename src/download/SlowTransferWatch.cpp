#include "download/SlowTransferWatch.h"

#include <algorithm>

namespace kaldoria::download {

namespace {

// A transfer's rate counts towards the best one once it was measured over this long, so that
// the burst of a transfer's first moment does not raise the bar for the others.
constexpr auto kReferenceSpan = std::chrono::milliseconds(500);
// How long the best rate is remembered after the transfers that reached it have ended: a
// straggler is still judged against what the link gave a moment ago.
constexpr auto kBestRateMemory = std::chrono::seconds(30);
// A finished transfer of at least this many bytes tells how fast the server delivers.
constexpr qint64 kMinimumFinishedBytes = 16 * 1024;

// A rate limit slows every transfer alike: the fixed floor stays below the same share of it.
double fixedFloorOf(const FetchOptions& options) {
    const double floor = double(options.slowRate);
    if (options.maxBytesPerSecond <= 0)
        return floor;
    return std::min(floor, options.slowShare * double(options.maxBytesPerSecond));
}

} // namespace

SlowTransferWatch::SlowTransferWatch(const FetchOptions& options)
    : m_grace(options.slowGrace), m_window(options.slowWindow), m_share(options.slowShare),
      m_fixedFloor(fixedFloorOf(options)) {}

// Below the fixed floor the server trickles, whatever the other transfers get. Below only the
// share of the best rate the connection lags behind the others, and a cut moves its range on:
// only a transfer that receives bytes is judged. A file that comes whole is cut only below the
// fixed floor: a cut starts it again from nothing, which pays only against a server that
// trickles. A transfer that waits for its turn under the rate limit is never cut, and one that
// receives nothing at all is left to the stall time.
std::vector<SlowTransferWatch::Slowness> SlowTransferWatch::judge(std::span<const Watched> transfers,
                                                                  Clock::time_point now) {
    double best = 0;
    for (const Watched& transfer : transfers) {
        if (!transfer.rate)
            continue;
        transfer.rate->note(now, transfer.received);
        if (transfer.rate->span() >= kReferenceSpan)
            best = std::max(best, transfer.rate->bytesPerSecond());
    }
    noteBestRate(best, now);
    const double shareFloor = m_share * m_bestRate;

    std::vector<Slowness> found;
    found.reserve(transfers.size());
    for (const Watched& transfer : transfers) {
        Slowness slowness = Slowness::None;
        if (transfer.rate && !transfer.exempt && now - transfer.rate->started() >= m_grace + m_window) {
            const double rate = transfer.rate->bytesPerSecond();
            if (rate < m_fixedFloor)
                slowness = Slowness::BelowFloor;
            else if (rate < shareFloor && !transfer.whole)
                slowness = Slowness::BelowShare;
        }
        found.push_back(slowness);
    }
    return found;
}

// Small files (chunks of a patch) end before any running transfer is measured; the rate of a
// finished one, its round trip included, stands in for them, so that a trickling connection is
// also given up among small files.
void SlowTransferWatch::noteFinished(qint64 received, Clock::time_point began, Clock::time_point now) {
    const double seconds = std::chrono::duration<double>(now - began).count();
    if (received >= kMinimumFinishedBytes && seconds > 0)
        noteBestRate(double(received) / seconds, now);
}

DownloadFailure SlowTransferWatch::countedCut() const {
    return DownloadFailure::transfer(QStringLiteral("slower than %1 bytes/s for %2 s")
                                         .arg(qint64(m_fixedFloor))
                                         .arg(std::chrono::duration<double>(m_window).count()));
}

void SlowTransferWatch::noteBestRate(double bytesPerSecond, Clock::time_point now) {
    if (bytesPerSecond >= m_bestRate || now - m_bestAt > kBestRateMemory) {
        m_bestRate = bytesPerSecond;
        m_bestAt = now;
    }
}

} // namespace kaldoria::download
