#include "download/SlowTransferWatch.h"

#include <gtest/gtest.h>

#include <optional>

namespace kaldoria::download {

namespace {

using Clock = SlowTransferWatch::Clock;
using Slowness = SlowTransferWatch::Slowness;
using std::chrono::milliseconds;

// A transfer that receives at a steady rate from its first byte on.
struct Steady {
    int firstByteMs = 0;
    qint64 bytesPerSecond = 0;
    bool exempt = false;
    bool whole = false;
};

// A transfer that ended well before the look, as the engine tells the watch of it.
struct Finished {
    int beganMs = 0;
    int endedMs = 0;
    qint64 bytes = 0;
};

struct Case {
    const char* name;
    std::vector<Steady> transfers;
    int lookAtMs = 0;
    std::vector<Slowness> expected;
    std::optional<Finished> finished{};
    qint64 maxBytesPerSecond = 0;
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

// The engine's defaults: fixed floor 256 bytes/s, share 2 %, grace 2 s, window 3 s.
FetchOptions defaults(qint64 maxBytesPerSecond) {
    FetchOptions options;
    options.maxBytesPerSecond = maxBytesPerSecond;
    return options;
}

// Looks at the transfers every 100 ms, as the engine's loop does, from the start until
// `lookAtMs`, and returns the last verdicts.
std::vector<Slowness> watch(const Case& c) {
    SlowTransferWatch watch(defaults(c.maxBytesPerSecond));
    const Clock::time_point start = Clock::time_point() + std::chrono::hours(1);
    std::vector<std::optional<TransferRate>> rates(c.transfers.size());
    std::vector<Slowness> verdicts;
    for (int ms = 0; ms <= c.lookAtMs; ms += 100) {
        const Clock::time_point now = start + milliseconds(ms);
        if (c.finished && c.finished->endedMs == ms)
            watch.noteFinished(c.finished->bytes, start + milliseconds(c.finished->beganMs), now);
        std::vector<SlowTransferWatch::Watched> watched;
        for (size_t i = 0; i < c.transfers.size(); ++i) {
            const Steady& transfer = c.transfers[i];
            qint64 received = 0;
            if (ms >= transfer.firstByteMs) {
                if (!rates[i])
                    rates[i].emplace(watch.rateFrom(start + milliseconds(transfer.firstByteMs)));
                received = 1 + transfer.bytesPerSecond * (ms - transfer.firstByteMs) / 1000;
            }
            watched.push_back({.rate = rates[i] ? &*rates[i] : nullptr,
                               .received = received,
                               .exempt = transfer.exempt,
                               .whole = transfer.whole});
        }
        verdicts = watch.judge(watched, now);
    }
    return verdicts;
}

class SlowTransferWatchTest : public ::testing::TestWithParam<Case> {};

} // namespace

TEST_P(SlowTransferWatchTest, JudgesEachTransfer) {
    EXPECT_EQ(watch(GetParam()), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SlowTransferWatchTest,
    ::testing::Values(
        Case{"trickle_after_grace_and_window", {{.bytesPerSecond = 100}}, 5000, {Slowness::BelowFloor}},
        Case{"trickle_still_in_grace", {{.bytesPerSecond = 100}}, 4900, {Slowness::None}},
        Case{"trickle_of_a_whole_file", {{.bytesPerSecond = 100, .whole = true}}, 5000, {Slowness::BelowFloor}},
        Case{"trickle_waiting_for_its_turn", {{.bytesPerSecond = 100, .exempt = true}}, 5000, {Slowness::None}},
        Case{"nothing_received_is_left_to_the_stall_time", {{.firstByteMs = 6000}}, 5000, {Slowness::None}},
        Case{"lagging_behind_a_fast_one",
             {{.bytesPerSecond = 1000000}, {.bytesPerSecond = 10000}},
             5000,
             {Slowness::None, Slowness::BelowShare}},
        Case{"lagging_whole_file_is_kept",
             {{.bytesPerSecond = 1000000}, {.bytesPerSecond = 10000, .whole = true}},
             5000,
             {Slowness::None, Slowness::None}},
        // A rate limit of 1000 bytes/s lowers the fixed floor to 2 % of it, 20 bytes/s.
        Case{"trickle_under_a_rate_limit", {{.bytesPerSecond = 100}}, 5000, {Slowness::None}, std::nullopt, 1000},
        Case{"creep_under_a_rate_limit", {{.bytesPerSecond = 10}}, 5000, {Slowness::BelowFloor}, std::nullopt, 1000},
        // A transfer's first burst does not raise the bar before it was measured for 500 ms.
        Case{"young_burst_sets_no_bar",
             {{.bytesPerSecond = 10000}, {.firstByteMs = 4700, .bytesPerSecond = 10000000}},
             5000,
             {Slowness::None, Slowness::None}},
        // Among small files, a finished one tells how fast the link is.
        Case{"finished_transfer_sets_the_bar",
             {{.bytesPerSecond = 10000}},
             5000,
             {Slowness::BelowShare},
             Finished{.beganMs = 4000, .endedMs = 5000, .bytes = 1000000}},
        Case{"finished_transfer_too_small_to_tell",
             {{.bytesPerSecond = 1000}},
             5000,
             {Slowness::None},
             Finished{.beganMs = 4900, .endedMs = 5000, .bytes = 16 * 1024 - 1}},
        // The best rate is forgotten 30 s after it was reached.
        Case{"best_rate_forgotten",
             {{.firstByteMs = 30000, .bytesPerSecond = 10000}},
             36000,
             {Slowness::None},
             Finished{.beganMs = 4000, .endedMs = 5000, .bytes = 1000000}},
        Case{"best_rate_remembered",
             {{.firstByteMs = 28000, .bytesPerSecond = 10000}},
             34000,
             {Slowness::BelowShare},
             Finished{.beganMs = 4000, .endedMs = 5000, .bytes = 1000000}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(SlowTransferWatch, CountedCutNamesTheFloorAndTheWindow) {
    EXPECT_EQ(SlowTransferWatch(defaults(0)).countedCut().describe(),
              DownloadFailure::transfer(QStringLiteral("slower than 256 bytes/s for 3 s")).describe());
    EXPECT_EQ(SlowTransferWatch(defaults(1000)).countedCut().describe(),
              DownloadFailure::transfer(QStringLiteral("slower than 20 bytes/s for 3 s")).describe());
}

} // namespace kaldoria::download
