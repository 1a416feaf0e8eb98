#pragma once

#include "download/FetchJob.h"
#include "download/ServerPool.h"

#include <chrono>
#include <unordered_map>
#include <vector>

namespace kaldoria::download {

class FileAssembly;

// Chooses the server of each range the fetch engine starts: the fastest live server with room
// that has not failed the range's file, and keeps by file the servers that failed it and the
// bytes each sent. Which servers are live, and how fast each is, is the pool's (ServerPool).
class ServerScheduler {
public:
    using Clock = std::chrono::steady_clock;

    explicit ServerScheduler(const FetchOptions& options);

    // The connections libcurl may keep to one server.
    long connectionsPerServer() const;
    // Makes room for the servers of a newly queued job; true when there were fewer.
    bool addServers(const FetchJob& job);
    int servers() const { return m_pool.count(); }

    // The server that takes the next range of `job`'s file (null before it opened); -1 when
    // every server it may use is busy.
    int serverFor(const FetchJob& job, const FileAssembly* file, Clock::time_point now) const;
    // Whether a live server other than `except` may still send ranges of the file.
    bool hasOtherServer(const FetchJob& job, const FileAssembly* file, int except) const;

    void opened(const FileAssembly& file);
    void started(int server, Clock::time_point now) { m_pool.started(server, now); }
    // A transfer of `file` on `server` ended after `received` bytes.
    void ended(const FileAssembly& file, int server, qint64 received, Clock::time_point now);
    void succeeded(int server) { m_pool.succeeded(server); }
    // An answer's head from `server` arrived `wait` after its request (see ServerPool::answered).
    void answered(int server, Clock::duration wait, bool multiplexed) { m_pool.answered(server, wait, multiplexed); }
    // A transfer of `file` on `server` failed: the server's record takes the failure, and when
    // the failure may be the server's and the file has other servers left, the server is not
    // asked for this file again. True when it was left: the range then goes to another server.
    bool leave(const FileAssembly& file, int server, const DownloadFailure& failure);
    // The file starts again: the bytes its servers sent count no more.
    void forgetBytes(const FileAssembly& file);
    // The file is done; the bytes each server sent of it, by server number.
    std::vector<qint64> close(const FileAssembly& file);
    void clear() { m_files.clear(); }

    std::vector<ServerTally> tallies(Clock::time_point now) const { return m_pool.tallies(now); }

private:
    // Transfers at once towards the server while the next one is of `job`'s file (null before it
    // opened): one per connection, several per connection once the server showed that it carries
    // them as streams of one, up to twice as many connections for a file in one request when
    // the server is far (FetchOptions::farRoundTrip), more for small files.
    int transferLimit(const FetchJob& job, const FileAssembly* file, int server) const;
    // The server answered over HTTP/1.1 with a round trip of at least farRoundTrip.
    bool far(int server) const;
    bool refused(const FileAssembly* file, int server) const;

    struct FileServers {
        std::vector<bool> refused;
        std::vector<qint64> bytes;
    };

    const int m_connections;
    const int m_streamsPerConnection;
    const int m_smallFileConnections;
    const std::chrono::milliseconds m_farRoundTrip;
    ServerPool m_pool;
    std::unordered_map<const FileAssembly*, FileServers> m_files;
};

} // namespace kaldoria::download
