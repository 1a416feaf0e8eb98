/*
 * Probes web addresses with bodiless requests through one reused libcurl easy handle run inside a
 * multi handle. probe sets the address and time-out. runTransfer drives the transfer, checking the
 * cancel token and, on the application's thread, dispatching its events. The libcurl code and the
 * final status are then turned into an HttpResult.
 */
#include "net/HttpClient.h"

#include "net/CurlRequest.h"
#include "net/PathSegments.h"

#include "platform/EventLoopWait.h"

#include <QCoreApplication>
#include <QThread>

#include <curl/curl.h>

#include <algorithm>

namespace kaldoria::net {

namespace {

// The longest a wait on the network lasts before the cancel token is looked at again.
constexpr int kCancelPollMs = 1000;
// How often a probe on the application's thread dispatches that thread's events.
constexpr std::chrono::milliseconds kDispatchInterval{250};

// False when no application object exists, so no events are dispatched then.
bool onApplicationThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace

struct HttpClient::Impl {
    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    platform::CancelToken cancel;
    // Registered with CURLOPT_ERRORBUFFER; libcurl writes its last error message here.
    char errorBuffer[CURL_ERROR_SIZE] = {};

    CURLcode runTransfer();
};

// Drives the transfer through the multi handle, so that the wait can be left for the cancel
// token and for the application's events.
CURLcode HttpClient::Impl::runTransfer() {
    using Clock = std::chrono::steady_clock;
    const bool dispatch = onApplicationThread();
    auto nextDispatch = Clock::now() + kDispatchInterval;
    curl_multi_add_handle(multi, easy);
    int running = 0;
    bool aborted = false;
    for (;;) {
        // Leaves once the transfer has ended, well or not (running drops to 0), or the multi
        // handle reports an error.
        if (curl_multi_perform(multi, &running) != CURLM_OK || running == 0)
            break;
        if (cancel.isCancelled()) {
            aborted = true;
            break;
        }
        int waitMs = kCancelPollMs;
        if (dispatch) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(nextDispatch - Clock::now());
            // The wait ends at the next dispatch: with 100 ms left it waits 100 ms, and an overdue
            // dispatch waits 0. Off the application's thread it waits the full second, so a cancel
            // is noticed within about that.
            waitMs = int(std::clamp<qint64>(left.count(), 0, kCancelPollMs));
        }
        curl_multi_poll(multi, nullptr, 0, waitMs, nullptr);
        if (dispatch && Clock::now() >= nextDispatch) {
            platform::dispatchPendingEvents();
            nextDispatch = Clock::now() + kDispatchInterval;
        }
    }
    // A cancel reports CURLE_ABORTED_BY_CALLBACK, which errorOf maps to HttpError::Aborted; with
    // no DONE message the result stays CURLE_FAILED_INIT.
    CURLcode result = aborted ? CURLE_ABORTED_BY_CALLBACK : CURLE_FAILED_INIT;
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
        if (message->msg == CURLMSG_DONE && !aborted)
            result = message->data.result;
    }
    // Removed so the next probe can add the same easy handle again.
    curl_multi_remove_handle(multi, easy);
    return result;
}

HttpClient::HttpClient() : m_impl(std::make_unique<Impl>()) {
    initialiseCurl();
    Impl& d = *m_impl;
    d.multi = curl_multi_init();
    d.easy = curl_easy_init();
    setCommonOptions(d.easy, kUserAgent, false);
    // NOBODY makes each request fetch only the status and headers, as a HEAD request.
    curl_easy_setopt(d.easy, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(d.easy, CURLOPT_ERRORBUFFER, d.errorBuffer);
}

HttpClient::~HttpClient() {
    curl_easy_cleanup(m_impl->easy);
    curl_multi_cleanup(m_impl->multi);
}

HttpResult HttpClient::probe(const QString& url, std::chrono::milliseconds timeout) {
    Impl& d = *m_impl;
    if (d.cancel.isCancelled())
        return {.error = HttpError::Aborted, .message = QStringLiteral("cancelled")};
    // Cleared so that a message left by the previous probe is not reported.
    d.errorBuffer[0] = '\0';
    setRequestUrl(d.easy, requestUrl(url));
    // At least 1 ms, since 0 would mean no time-out at all to libcurl.
    curl_easy_setopt(d.easy, CURLOPT_TIMEOUT_MS, long(std::max<qint64>(1, timeout.count())));

    const CURLcode code = d.runTransfer();

    HttpResult result;
    long status = 0;
    curl_easy_getinfo(d.easy, CURLINFO_RESPONSE_CODE, &status);
    result.status = int(status);
    if (code != CURLE_OK) {
        // A cancel during the transfer counts as Aborted, whatever code libcurl gave.
        result.error = d.cancel.isCancelled() ? HttpError::Aborted : errorOf(code, status);
        result.message = QString::fromUtf8(d.errorBuffer[0] ? d.errorBuffer : curl_easy_strerror(code));
    } else if (status < 200 || status > 299) {
        // libcurl took the answer whatever its status (a 3xx here named no place to go).
        result.error = HttpError::Status;
    }
    return result;
}

void HttpClient::setCancelToken(platform::CancelToken cancel) {
    m_impl->cancel = std::move(cancel);
}

QByteArray HttpClient::requestUrl(const QString& url) {
    QString address = url;
    qsizetype end = address.size();
    for (const QChar stop : {u'?', u'#'}) {
        const qsizetype at = address.indexOf(stop);
        if (at >= 0)
            end = std::min(end, at);
    }
    for (qsizetype i = 0; i < end; ++i) {
        if (address[i] == u'\\')
            address[i] = u'/';
    }
    return encodeAddressPath(address).toUtf8();
}

QString HttpClient::caFileFromEnvironment() {
    // SSL_CERT_FILE wins over CURL_CA_BUNDLE and empty values are skipped; an empty result leaves
    // libcurl's own default.
    for (const char* name : {"SSL_CERT_FILE", "CURL_CA_BUNDLE"}) {
        const QString value = qEnvironmentVariable(name);
        if (!value.isEmpty())
            return value;
    }
    return {};
}

} // namespace kaldoria::net
