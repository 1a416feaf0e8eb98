/*
 * Chooses servers for ranges on top of ServerPool, adding a transfer limit for each server and,
 * for each open file, which servers it refused and how many bytes each sent. serverFor asks the
 * pool for the fastest live server with room that has not refused the file. When every server of
 * the file is dropped or refused, it falls back to server 0. leave decides whether a failure moves
 * the file off a server, and close hands back the file's byte counts and forgets the file.
 */
#include "download/ServerScheduler.h"

#include "download/FileAssembly.h"

#include <algorithm>

namespace kaldoria::download {

namespace {

using Kind = DownloadFailure::Kind;

// Failures that say something about the server that answered, or failed to: another server may
// do better. A full disk or an unwritable target would fail on any server.
bool serverMayBeAtFault(const DownloadFailure& failure) {
    return failure.kind == Kind::HttpStatus || failure.kind == Kind::Connect || failure.kind == Kind::Certificate ||
           failure.kind == Kind::Transfer || failure.kind == Kind::Changed || failure.kind == Kind::Oversized;
}

} // namespace

ServerScheduler::ServerScheduler(const FetchOptions& options)
    : m_connections(options.connections), m_streamsPerConnection(options.streamsPerConnection),
      m_smallFileConnections(options.smallFileConnections), m_farRoundTrip(options.farRoundTrip) {}

long ServerScheduler::connectionsPerServer() const {
    // The engine keeps large files to `connections` itself; libcurl only bounds the whole.
    return std::max({2, 2 * m_connections, m_smallFileConnections});
}

bool ServerScheduler::addServers(const FetchJob& job) {
    if (job.servers() <= m_pool.count())
        return false;
    m_pool.reserve(job.servers());
    return true;
}

int ServerScheduler::transferLimit(const FetchJob& job, const FileAssembly* file, int server) const {
    const int connections = std::max(1, m_connections);
    int limit = connections;
    // A server whose multiplexing is still unknown counts as not multiplexing here, so the stream
    // multiplier waits for its first answer.
    if (m_pool.multiplexes(server).value_or(false))
        limit = connections * std::max(1, m_streamsPerConnection);
    else if (far(server) && (!file || file->inOneRequest()))
        limit = 2 * connections;
    // A small job gets at least m_smallFileConnections, never less than the limit above; e.g.
    // limit 4 with 6 small-file connections gives 6.
    return job.small ? std::max(limit, m_smallFileConnections) : limit;
}

bool ServerScheduler::far(int server) const {
    const std::optional<Clock::duration> roundTrip = m_pool.roundTrip(server);
    // Unknown multiplexing counts as multiplexed here, so a server counts as far only after an
    // answer showed a single-stream connection and a round trip was measured.
    return !m_pool.multiplexes(server).value_or(true) && roundTrip && *roundTrip >= m_farRoundTrip;
}

bool ServerScheduler::refused(const FileAssembly* file, int server) const {
    const auto use = file ? m_files.find(file) : m_files.end();
    // A null file, or one not opened, has refused no server.
    return use != m_files.end() && use->second.refused[size_t(server)];
}

int ServerScheduler::serverFor(const FetchJob& job, const FileAssembly* file, Clock::time_point now) const {
    const auto usable = [&](int server) { return !refused(file, server); };
    const auto hasRoom = [&](int server, int running) { return running < transferLimit(job, file, server); };
    const int chosen = m_pool.choose(job.servers(), usable, hasRoom, now);
    // A -1 while another usable server remains only means every one is busy, so it is returned as
    // it is.
    if (chosen >= 0 || hasOtherServer(job, file, -1))
        return chosen;
    // Every server of the file failed: the file's own server is asked again, and its failures
    // count against the range's attempts as with one server.
    return hasRoom(0, m_pool.running(0)) ? 0 : -1;
}

bool ServerScheduler::hasOtherServer(const FetchJob& job, const FileAssembly* file, int except) const {
    for (int server = 0; server < job.servers(); ++server) {
        if (server != except && m_pool.live(server) && !refused(file, server))
            return true;
    }
    return false;
}

void ServerScheduler::opened(const FileAssembly& file) {
    const size_t servers = size_t(file.job().servers());
    // Opening a file again resets its refusals and byte counts; both vectors are sized to the
    // job's servers so that indexing by server number stays in range.
    m_files[&file] = {std::vector<bool>(servers), std::vector<qint64>(servers)};
}

void ServerScheduler::ended(const FileAssembly& file, int server, qint64 received, Clock::time_point now) {
    m_pool.ended(server, received, now);
    if (const auto use = m_files.find(&file); use != m_files.end())
        use->second.bytes[size_t(server)] += received;
}

bool ServerScheduler::leave(const FileAssembly& file, int server, const DownloadFailure& failure) {
    if (!serverMayBeAtFault(failure))
        return false;
    // The server answered: it lacks this file, or has another version of it.
    if ((failure.kind == Kind::HttpStatus && failure.httpStatus < 500) || failure.kind == Kind::Changed)
        m_pool.succeeded(server);
    else
        m_pool.failed(server, failure);
    // When this server is the file's last usable one, it is not refused, so the range is retried
    // on it.
    if (!hasOtherServer(file.job(), &file, server))
        return false;
    m_files[&file].refused[size_t(server)] = true;
    return true;
}

void ServerScheduler::forgetBytes(const FileAssembly& file) {
    if (const auto use = m_files.find(&file); use != m_files.end())
        std::fill(use->second.bytes.begin(), use->second.bytes.end(), 0);
}

std::vector<qint64> ServerScheduler::close(const FileAssembly& file) {
    std::vector<qint64> bytes;
    if (const auto use = m_files.find(&file); use != m_files.end()) {
        // The entry is erased, so a later close of the same file returns an empty vector.
        bytes = std::move(use->second.bytes);
        m_files.erase(use);
    }
    return bytes;
}

} // namespace kaldoria::download
