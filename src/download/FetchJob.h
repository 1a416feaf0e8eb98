#pragma once

#include "download/DownloadFailure.h"
#include "trust/Sha256.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <limits>
#include <optional>
#include <vector>

namespace kaldoria::download {

// One file to fetch: its address and the local file that receives it (created or emptied).
struct FetchJob {
    quint64 id = 0;
    QString url;
    QString path;
    // The same file on other servers, which share its ranges with the server of `url`. The
    // engine numbers servers by place: `url`'s is server 0, `mirrors[k]`'s server k + 1, so
    // every job lists the servers in the same order.
    QStringList mirrors{};

    int servers() const { return 1 + int(mirrors.size()); }
    const QString& address(int server) const { return server == 0 ? url : mirrors.at(server - 1); }
    bool isHttps(int server) const { return address(server).startsWith(QLatin1String("https:"), Qt::CaseInsensitive); }
    // A file fetched in several ranges keeps a control file beside its target (see
    // ResumeRecord) while it arrives, and a fetch that is stopped or fails on the way keeps
    // its target, so that a later fetch into the same path takes up where it ended, from
    // whichever server, when that server's validator of the file is the one recorded.
    bool resumable = false;
    // What names the bytes the caller expects at the address (the list's digest of the file);
    // a resumable file's control file keeps it, and bytes that an earlier fetch left under
    // another name are of another version of the file and are not taken up. Empty when the
    // caller knows none.
    QByteArray contentKey{};
    // The file changes in place on the server (the list and its signature): every request asks
    // the caches on its way to check with the server rather than answer from what they kept
    // ("Cache-Control: no-cache", and "Pragma: no-cache" for HTTP/1.0 caches).
    bool revalidate = false;
    // One of many small files (chunks of a patch): each costs a round trip more than its bytes,
    // so more of them are in flight at once (FetchOptions::smallFileConnections).
    bool small = false;
    // The most bytes the file may have. An answer that announces more (its Content-Length, or
    // the total of its Content-Range) is refused before anything is reserved, and a body that
    // passes it is cut at once; either fails the file (DownloadFailure::Kind::Oversized).
    qint64 maxBytes = std::numeric_limits<qint64>::max();
};

// Which digest the engine computes of each file it fetches.
enum class FileDigest { Md5, Sha256 };

// How a fetch ended. On success the target holds the file and the digest the options ask for
// is set: `md5` (raw) or `sha256`; on failure the target has been removed.
struct FetchOutcome {
    quint64 id = 0;
    DownloadFailure failure;
    QByteArray md5;
    std::optional<trust::Sha256Digest> sha256;
    qint64 length = 0;
    // The bytes of the file that each server sent, by server number (see FetchJob).
    std::vector<qint64> bytesFrom{};
    // How often the file started again from its first byte because its length on the server
    // changed between two of its ranges (see FetchEngine).
    int changes = 0;

    bool ok() const { return failure.kind == DownloadFailure::Kind::None; }
};

struct FetchOptions {
    // Transfers at the same time, over as many kept-alive connections (fewer over HTTP/2,
    // whose streams share one connection).
    int connections = 6;
    // Transfers at the same time per connection towards a server whose answers showed that it
    // carries them as streams of one connection (HTTP/2, over HTTPS). Until a server's first
    // answer, and for one that speaks HTTP/1.1, a connection carries one transfer at a time.
    int streamsPerConnection = 8;
    // Transfers at the same time towards one server while they are of small files: enough to
    // keep a link of a few tens of milliseconds' round trip busy with requests of tens of KiB.
    int smallFileConnections = 24;
    // A server that speaks HTTP/1.1 and answers this long after a request or longer (its round
    // trip, measured on its answers) is far: each connection idles a round trip per file, which
    // for a file of tens of KiB is longer than its bytes take. The first request of each file,
    // and every request of a file that fits in one, then go up to twice `connections` at once
    // towards it, to keep the link busy; the further ranges of large files stay within
    // `connections`.
    std::chrono::milliseconds farRoundTrip{100};
    // A transfer that receives no byte for this long is cut and its range asked for again.
    std::chrono::milliseconds stallTime{20000};
    // A transfer whose connection (name lookup, TCP, TLS, a proxy's tunnel) is not made within
    // this time, or whose server has not begun to answer this long after the request went out,
    // is cut and fails as an unreachable server (DownloadFailure::Kind::Connect): a server that
    // accepts and never answers holds each attempt up only this long, and a file with other
    // servers goes on there at once.
    std::chrono::milliseconds firstAnswerTime{5000};
    // The first request of a file asks for this many bytes and learns the file's length from
    // the answer; a longer file is fetched in further ranges of this size on every free
    // connection.
    qint64 rangeBytes = qint64(8) * 1024 * 1024;
    // Attempts of one range (or of a file the server sends only whole) before the file fails;
    // also how often a file whose length on the server changed under it starts again from
    // its first byte.
    int attemptsPerRange = 3;
    // Pauses before a range is asked for again after a failure that may heal: the n-th entry
    // before its (n+1)-th attempt, the last entry before any later one and before a new round.
    // Each pause is drawn between half and one and a half times its entry.
    std::vector<std::chrono::milliseconds> retryPauses{std::chrono::milliseconds(200), std::chrono::milliseconds(500),
                                                       std::chrono::milliseconds(1000)};
    // A file whose range used up its attempts on broken connections (reset, closed before the
    // answer ended) has this many more rounds of attempts, each after the last pause, while the
    // other files go on. A range that was cut for being slow or silent, or whose server did not
    // answer, fails its file after its attempts.
    int extraRounds = 1;
    // The throughput watchdog: a transfer that has received bytes for `slowGrace` and then,
    // over the last `slowWindow`, got less than `slowRate` bytes/s (lowered to `slowShare` of
    // `maxBytesPerSecond` under a rate limit) is cut, and the cut is one of its range's attempts,
    // or of the whole file's when the server sends it whole: a server that trickles fails the
    // file within `attemptsPerRange` windows. A transfer of a file in ranges that got less than
    // `slowShare` of the best rate a transfer got lately is cut without counting. Either way its
    // range keeps what arrived and the rest is asked for again on a new connection. A transfer
    // that receives nothing at all is left to the stall time above.
    qint64 slowRate = 256;
    double slowShare = 0.02;
    std::chrono::milliseconds slowGrace{2000};
    std::chrono::milliseconds slowWindow{3000};
    // With no range and no file left to start, a free connection takes the second half of the
    // running range with the most bytes still to come, when that is more than this.
    qint64 stealBytes = qint64(1) * 1024 * 1024;
    // How often a file's received byte count is reported while it grows.
    std::chrono::milliseconds progressInterval{100};
    // The digest of each file computed while it arrives: MD5, the list's check, or SHA-256
    // for a signed update, whose signed digest is the stronger check and replaces it.
    FileDigest digest = FileDigest::Md5;
    // Bytes per second that all transfers of the engine receive together; 0 for no limit.
    qint64 maxBytesPerSecond = 0;
};

} // namespace kaldoria::download
