#pragma once

#include "download/DownloadFailure.h"
#include "download/FileAssembly.h"
#include "download/TransferRate.h"
#include "net/HttpResponseHead.h"

#include <curl/curl.h>

#include <chrono>
#include <memory>
#include <optional>

namespace kaldoria::download {

class RateLimiter;
class SlowTransferWatch;
struct FetchOptions;

// One request in flight: a range of a file, asked of one server over a libcurl easy handle of
// its own. It judges the answer's head (see RangeAnswer), writes the body into its range under
// the engine's shared rate budget, and tells how it ended. The engine adds its handle to its
// multi handle and reads the flags below; the handle is used on the engine's thread only.
class RangeTransfer {
public:
    using Clock = std::chrono::steady_clock;

    // Prepares the request for `range` of `file` on `server` (see FetchJob).
    RangeTransfer(std::shared_ptr<FileAssembly> file, int range, int server, const FetchOptions& options,
                  RateLimiter& limiter, const SlowTransferWatch& watch);
    ~RangeTransfer();

    RangeTransfer(const RangeTransfer&) = delete;
    RangeTransfer& operator=(const RangeTransfer&) = delete;

    CURL* easy() const { return m_easy; }
    FileAssembly::Range& bytes() const { return file->ranges()[size_t(range)]; }

    // A transfer paused for the shared rate budget goes on.
    void goOn();
    // Why the transfer ended, once libcurl said `code`: none when its range has what it asked
    // for. `stallTime` names the stall of a transfer cut for receiving nothing.
    DownloadFailure failure(CURLcode code, std::chrono::milliseconds stallTime) const;
    // Bytes still to come, counted only for an answer accepted as the range asked for: 0
    // before, and for a file that comes whole.
    qint64 bytesToCome() const;
    // The request went out longer than `wait` before `now` and no answer has begun.
    bool unanswered(Clock::time_point now, std::chrono::milliseconds wait) const;
    // The connection broke by itself (reset, closed before the answer ended) after libcurl said
    // `code`, rather than being cut for silence or refused for what the answer said.
    bool connectionBroke(CURLcode code) const;
    // The failure of a transfer cut for giving no first answer within `wait`.
    static DownloadFailure noAnswer(std::chrono::milliseconds wait);

    const std::shared_ptr<FileAssembly> file;
    const int range;
    const int server;
    bool judged = false;
    // The answer showed that the server sends this file only whole.
    bool restartWhole = false;
    // The answer showed that the file changed since an earlier fetch left part of it.
    bool startOver = false;
    // Why the transfer was cut by its own handlers.
    DownloadFailure refusal;
    // Waiting for the shared rate budget; `sequence` gives the transfers their turns.
    bool paused = false;
    quint64 sequence = 0;
    // What the answer's head showed of its server, until the engine takes it: how long after the
    // request its first line came, and whether it came as a stream of a shared connection.
    struct FirstAnswer {
        Clock::duration wait{};
        bool multiplexed = false;
    };
    std::optional<FirstAnswer> firstAnswer;
    // Body bytes of this transfer, and how fast they came since the first one.
    qint64 received = 0;
    std::optional<TransferRate> rate;
    const Clock::time_point began; // when the request was made
    // The range was split while this transfer ran: it ends before the answer does.
    bool shortened = false;
    // The shortened range has all its bytes; the rest of the answer is not wanted.
    bool reachedEnd = false;

private:
    void onRequestSent() { m_requestSent = Clock::now(); }
    size_t onHeader(QByteArrayView line);
    // Keeps what the complete head showed of the server in `firstAnswer`.
    void noteFirstAnswer();
    // Applies what the answer's head says to the file; the failure that refuses it, if any.
    DownloadFailure takeAnswer(long status);
    size_t onBody(const char* data, size_t size);

    static int requestCallback(void* transfer, char* serverAddress, char* localAddress, int serverPort, int localPort);
    static size_t headerCallback(char* data, size_t size, size_t count, void* transfer);
    static size_t bodyCallback(char* data, size_t size, size_t count, void* transfer);

    RateLimiter& m_limiter;
    const SlowTransferWatch& m_watch;
    CURL* m_easy = nullptr;
    curl_slist* m_headers = nullptr;
    net::HttpResponseHead m_head;
    // When the request went out on its connection; none before.
    std::optional<Clock::time_point> m_requestSent;
    // When the first line of an answer's head arrived; none before.
    std::optional<Clock::time_point> m_firstLine;
    const std::chrono::milliseconds m_firstAnswerTime;
    char m_errorBuffer[CURL_ERROR_SIZE] = {};
};

} // namespace kaldoria::download
