#include "download/RangeTransfer.h"

#include "download/FetchJob.h"
#include "download/RangeAnswer.h"
#include "download/RateLimiter.h"
#include "download/SlowTransferWatch.h"
#include "net/CurlRequest.h"
#include "net/HttpClient.h"
#include "net/HttpResult.h"

#include <algorithm>
#include <cerrno>

namespace kaldoria::download {

RangeTransfer::RangeTransfer(std::shared_ptr<FileAssembly> file_, int range_, int server_, const FetchOptions& options,
                             RateLimiter& limiter, const SlowTransferWatch& watch)
    : file(std::move(file_)), range(range_), server(server_), began(Clock::now()), m_limiter(limiter), m_watch(watch),
      m_easy(curl_easy_init()), m_firstAnswerTime(options.firstAnswerTime) {
    net::setCommonOptions(m_easy, net::kUserAgent, true);
    const QString& url = file->job().address(server);
    net::setRequestUrl(m_easy, net::HttpClient::requestUrl(url));
    curl_easy_setopt(m_easy, CURLOPT_ERRORBUFFER, m_errorBuffer);
    curl_easy_setopt(m_easy, CURLOPT_PREREQFUNCTION, &RangeTransfer::requestCallback);
    curl_easy_setopt(m_easy, CURLOPT_PREREQDATA, this);
    curl_easy_setopt(m_easy, CURLOPT_HEADERFUNCTION, &RangeTransfer::headerCallback);
    curl_easy_setopt(m_easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(m_easy, CURLOPT_WRITEFUNCTION, &RangeTransfer::bodyCallback);
    curl_easy_setopt(m_easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(m_easy, CURLOPT_PRIVATE, this);
    // Over HTTPS, which may speak HTTP/2, a new request waits to learn whether it can share a
    // connection's streams rather than opening another; plain HTTP/1.1 never shares.
    if (file->job().isHttps(server))
        curl_easy_setopt(m_easy, CURLOPT_PIPEWAIT, 1L);
    FileAssembly::Range& asked = bytes();
    // An HTTP/1.1 connection whose transfer was cut is closed, but over HTTP/2 the slow stream's
    // connection stays open and would be handed back.
    if (asked.freshConnection)
        curl_easy_setopt(m_easy, CURLOPT_FRESH_CONNECT, 1L);
    asked.freshConnection = false;
    // A transfer that receives nothing for the stall time is cut (fewer than 1 byte/s).
    const long stallSeconds = long(std::max<qint64>(1, (options.stallTime.count() + 999) / 1000));
    curl_easy_setopt(m_easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(m_easy, CURLOPT_LOW_SPEED_TIME, stallSeconds);
    // The time a transfer waits in libcurl's queue for a free connection does not count here.
    curl_easy_setopt(m_easy, CURLOPT_CONNECTTIMEOUT_MS, long(options.firstAnswerTime.count()));
    // Under a low rate limit, smaller chunks keep the turns of the transfers short, so that none
    // waits long enough for the server to give up on it.
    if (m_limiter.limits())
        curl_easy_setopt(m_easy, CURLOPT_BUFFERSIZE,
                         long(std::clamp<qint64>(options.maxBytesPerSecond / 8, 1024, CURL_MAX_WRITE_SIZE)));
    if (!file->whole()) {
        QByteArray rangeText = QByteArray::number(asked.next()) + '-';
        if (asked.bounded())
            rangeText += QByteArray::number(asked.last);
        curl_easy_setopt(m_easy, CURLOPT_RANGE, rangeText.constData());
    }
    if (file->job().revalidate) {
        m_headers = curl_slist_append(m_headers, "Cache-Control: no-cache");
        m_headers = curl_slist_append(m_headers, "Pragma: no-cache");
    }
    // A server whose file changed since the earlier fetch answers with the whole new file
    // instead of the range.
    if (file->awaitingConfirmation())
        m_headers = curl_slist_append(m_headers, ("If-Range: " + file->validator()).constData());
    if (m_headers)
        curl_easy_setopt(m_easy, CURLOPT_HTTPHEADER, m_headers);
}

RangeTransfer::~RangeTransfer() {
    curl_easy_cleanup(m_easy);
    curl_slist_free_all(m_headers);
}

void RangeTransfer::goOn() {
    paused = false;
    curl_easy_pause(m_easy, CURLPAUSE_CONT);
}

int RangeTransfer::requestCallback(void* transfer, char*, char*, int, int) {
    static_cast<RangeTransfer*>(transfer)->onRequestSent();
    return CURL_PREREQFUNC_OK;
}

size_t RangeTransfer::headerCallback(char* data, size_t size, size_t count, void* transfer) {
    return static_cast<RangeTransfer*>(transfer)->onHeader(QByteArrayView(data, qsizetype(size * count)));
}

size_t RangeTransfer::bodyCallback(char* data, size_t size, size_t count, void* transfer) {
    return static_cast<RangeTransfer*>(transfer)->onBody(data, size * count);
}

size_t RangeTransfer::onHeader(QByteArrayView line) {
    if (!m_firstLine)
        m_firstLine = Clock::now();
    if (line != "\r\n" && line != "\n") {
        m_head.addLine(line);
        return size_t(line.size());
    }
    long status = 0;
    curl_easy_getinfo(m_easy, CURLINFO_RESPONSE_CODE, &status);
    if ((status >= 100 && status < 200) || judged)
        return size_t(line.size()); // an interim answer, or the end of trailing fields
    // libcurl follows the redirect or fails the request itself; its body is never written.
    if (net::isFollowedRedirect(status) && !m_head.header("location").isEmpty())
        return size_t(line.size());
    judged = true;
    noteFirstAnswer();
    refusal = takeAnswer(status);
    if (refusal.kind != DownloadFailure::Kind::None || restartWhole || startOver)
        return 0;
    return size_t(line.size());
}

void RangeTransfer::noteFirstAnswer() {
    // After a followed redirect the request that got this answer went out after the first line
    // of the redirect's answer: its wait is not known.
    if (!m_requestSent || *m_firstLine < *m_requestSent)
        return;
    long version = 0;
    curl_easy_getinfo(m_easy, CURLINFO_HTTP_VERSION, &version);
    firstAnswer = FirstAnswer{.wait = *m_firstLine - *m_requestSent,
                              .multiplexed = version == CURL_HTTP_VERSION_2_0 || version == CURL_HTTP_VERSION_3};
}

DownloadFailure RangeTransfer::takeAnswer(long status) {
    const FileAssembly::Range& asked = bytes();
    const RangeVerdict verdict =
        judgeRangeAnswer({.next = asked.next(),
                          .last = asked.last,
                          .fileLength = file->length(),
                          .firstOfFile = file->length() < 0 && range == 0 && asked.written == 0,
                          .whole = file->whole(),
                          .confirming = file->awaitingConfirmation(),
                          .validator = file->validator()},
                         status, m_head);
    switch (verdict.action) {
    case RangeVerdict::Action::Refuse:
        return verdict.failure;
    case RangeVerdict::Action::RestartWhole:
        restartWhole = true;
        return {};
    case RangeVerdict::Action::StartOver:
        startOver = true;
        return {};
    case RangeVerdict::Action::Take:
        break;
    }
    switch (verdict.learned) {
    case RangeVerdict::Learned::WholeLength:
        return file->setWholeLength(verdict.length);
    case RangeVerdict::Learned::RangedLength:
        file->setValidator(verdict.validator);
        return file->setLength(verdict.length, verdict.firstRangeLast);
    case RangeVerdict::Learned::Confirmed:
        file->confirm();
        return {};
    case RangeVerdict::Learned::Nothing:
        break;
    }
    return {};
}

size_t RangeTransfer::onBody(const char* data, size_t size) {
    // A transfer told to stop keeps being told, before its bytes count against the limit:
    // libcurl ignores the stop when it comes while a paused transfer goes on (it only makes
    // curl_easy_pause fail), and the transfer would read the rest of its answer for nothing.
    if (reachedEnd || refusal.kind != DownloadFailure::Kind::None)
        return 0;
    // libcurl keeps the refused bytes and hands them over again once the transfer goes on.
    if (!m_limiter.take(qint64(size), Clock::now())) {
        paused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    if (!rate)
        rate.emplace(m_watch.rateFrom(Clock::now()));
    const FileAssembly::Range& asked = bytes();
    const qint64 wanted = shortened ? std::min(qint64(size), asked.last + 1 - asked.next()) : qint64(size);
    refusal = file->write(range, data, wanted);
    if (refusal.kind != DownloadFailure::Kind::None)
        return 0;
    received += wanted;
    // A shortened range ends its transfer once full: the rest goes to the one that took it over.
    reachedEnd = shortened && asked.next() > asked.last;
    return reachedEnd ? 0 : size;
}

DownloadFailure RangeTransfer::failure(CURLcode code, std::chrono::milliseconds stallTime) const {
    if (reachedEnd)
        return {};
    if (refusal.kind != DownloadFailure::Kind::None)
        return refusal;
    long status = 0;
    curl_easy_getinfo(m_easy, CURLINFO_RESPONSE_CODE, &status);
    // Without an answer begun, the connection was not made in time, or the stall time (when the
    // shorter) ran out before the first answer.
    if (code == CURLE_OPERATION_TIMEDOUT && !m_firstLine)
        return noAnswer(m_requestSent ? std::min(stallTime, m_firstAnswerTime) : m_firstAnswerTime);
    if (code == CURLE_OPERATION_TIMEDOUT)
        return DownloadFailure::transfer(QStringLiteral("no data for %1 s").arg(double(stallTime.count()) / 1000.0));
    if (code != CURLE_OK) {
        net::HttpResult result;
        result.error = net::errorOf(code, status);
        result.status = int(status);
        result.message = QString::fromUtf8(m_errorBuffer[0] ? m_errorBuffer : curl_easy_strerror(code));
        long systemError = 0;
        curl_easy_getinfo(m_easy, CURLINFO_OS_ERRNO, &systemError);
        result.systemError = int(systemError);
        return DownloadFailure::fromRequest(result);
    }
    const FileAssembly::Range& asked = bytes();
    return judgeRangeEnd(judged, asked.first, asked.last, asked.written);
}

qint64 RangeTransfer::bytesToCome() const {
    if (!judged || refusal.kind != DownloadFailure::Kind::None || restartWhole || file->whole())
        return 0;
    const FileAssembly::Range& asked = bytes();
    return asked.last + 1 - asked.next();
}

bool RangeTransfer::unanswered(Clock::time_point now, std::chrono::milliseconds wait) const {
    return !m_firstLine && m_requestSent && now - *m_requestSent > wait;
}

bool RangeTransfer::connectionBroke(CURLcode code) const {
    if (reachedEnd || refusal.kind != DownloadFailure::Kind::None)
        return false;
    switch (code) {
    case CURLE_COULDNT_CONNECT: { // reset as soon as it was accepted, unlike a refused connect
        long systemError = 0;
        curl_easy_getinfo(m_easy, CURLINFO_OS_ERRNO, &systemError);
        return systemError == ECONNRESET;
    }
    case CURLE_SEND_ERROR:        // reset before the request was out
    case CURLE_RECV_ERROR:        // reset while the answer was awaited or read
    case CURLE_GOT_NOTHING:       // closed without an answer
    case CURLE_PARTIAL_FILE:      // closed before the announced end of the body
    case CURLE_SSL_CONNECT_ERROR: // reset during the TLS handshake
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM: // an HTTP/2 connection or stream that broke
        return true;
    default:
        return false;
    }
}

DownloadFailure RangeTransfer::noAnswer(std::chrono::milliseconds wait) {
    DownloadFailure failure;
    failure.kind = DownloadFailure::Kind::Connect;
    failure.message = QStringLiteral("no answer within %1 s").arg(double(wait.count()) / 1000.0);
    return failure;
}

} // namespace kaldoria::download
