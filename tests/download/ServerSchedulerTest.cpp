#include "download/ServerScheduler.h"

#include "download/FileAssembly.h"

#include <gtest/gtest.h>

namespace kaldoria::download {

namespace {

using namespace std::chrono_literals;

// The transfers the scheduler starts at once towards server 0 before it says that none has room.
int transfersAtOnce(ServerScheduler& scheduler, const FetchJob& job, const FileAssembly* file) {
    const ServerScheduler::Clock::time_point now = ServerScheduler::Clock::now();
    int started = 0;
    while (started < 100 && scheduler.serverFor(job, file, now) == 0) {
        scheduler.started(0, now);
        ++started;
    }
    return started;
}

} // namespace

// What the server's answers showed decides how many transfers run towards it at once: twice the
// connections only for a far server over HTTP/1.1 and a file in one request, several per
// connection once it carries them as HTTP/2 streams, the configured connections otherwise. The
// round trip is the shortest wait seen, so a late answer after a quick one does not make a near
// server far.
TEST(ServerSchedulerTest, TransfersAtOnceFollowWhatTheAnswersShowed) {
    struct Answer {
        std::chrono::milliseconds wait;
        bool multiplexed;
    };
    struct Case {
        const char* name;
        const char* url;
        std::vector<Answer> answers;
        bool fileInRanges; // a further range of a file larger than one request
        bool small;        // FetchJob::small
        int expected;
    };
    const Case cases[] = {
        {"before any answer, HTTP", "http://s/f", {}, false, false, 3},
        {"before any answer, HTTPS", "https://s/f", {}, false, false, 3},
        {"near, HTTP/1.1", "http://s/f", {{20ms, false}}, false, false, 3},
        {"far, HTTP/1.1", "http://s/f", {{150ms, false}}, false, false, 6},
        {"far, HTTPS over HTTP/1.1", "https://s/f", {{150ms, false}}, false, false, 6},
        {"far, HTTP/1.1, a file in ranges", "http://s/f", {{150ms, false}}, true, false, 3},
        {"a late answer after a quick one", "http://s/f", {{20ms, false}, {300ms, false}}, false, false, 3},
        {"far, HTTP/2", "https://s/f", {{150ms, true}}, false, false, 24},
        {"near, HTTP/2", "https://s/f", {{20ms, true}}, false, false, 24},
        {"far, HTTP/1.1, small files of a patch", "http://s/f", {{150ms, false}}, false, true, 10},
    };
    FetchOptions options;
    options.connections = 3;
    options.streamsPerConnection = 8;
    options.smallFileConnections = 10;
    options.farRoundTrip = 100ms;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        ServerScheduler scheduler(options);
        const FetchJob job{.url = QString::fromLatin1(test.url), .path = QStringLiteral("unused"), .small = test.small};
        scheduler.addServers(job);
        for (const Answer& answer : test.answers)
            scheduler.answered(0, answer.wait, answer.multiplexed);
        FileAssembly file(job, 1000);
        if (test.fileInRanges)
            file.split(0, 500);
        EXPECT_EQ(transfersAtOnce(scheduler, job, test.fileInRanges ? &file : nullptr), test.expected);
    }
}

} // namespace kaldoria::download
