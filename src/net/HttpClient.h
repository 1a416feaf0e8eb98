#pragma once

#include "net/HttpResult.h"

#include "platform/CancelToken.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <memory>

namespace kaldoria::net {

// The user agent every request of the launcher sends.
inline constexpr char kUserAgent[] = "Opera/9.80 (Windows NT 6.2; WOW64) Presto/2.12.388 Version/12.16";

// The probe client: a HEAD request with a time-out that tells whether an update server answers
// and how soon, for choosing a server. The files themselves are fetched by src/download over
// the helpers of CurlRequest.h. One client is used by one thread at a time.
//
// A probe follows up to five redirects (301, 302, 303, 307, 308) within its own scheme or from
// http to https, never from https to http; a redirect that is not followed, and any final
// status outside 2xx, is a failure (HttpError::Status). HTTPS verifies the server's
// certificate and host name, against the file named by SSL_CERT_FILE or CURL_CA_BUNDLE when
// one is set.
//
// A probe made on the thread of the application object keeps that thread's events dispatched
// every 250 ms while it waits on the network. A probe fails with HttpError::Aborted when the
// client's cancel token is cancelled before or while it waits (on another thread it sees the
// cancel within a second).
class HttpClient {
public:
    HttpClient();
    ~HttpClient();

    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // HEAD of `url` that gives up after `timeout` (HttpError::TimedOut).
    HttpResult probe(const QString& url, std::chrono::milliseconds timeout);

    // The token that gives probes up; by default one that is never cancelled.
    void setCancelToken(platform::CancelToken cancel);

    // The address as sent: every "\" before the first "?" or "#" becomes "/", and its path is
    // encoded where a URL's path may not carry a character (see encodeAddressPath).
    static QByteArray requestUrl(const QString& url);

    // The certificate authority file named by SSL_CERT_FILE, else by CURL_CA_BUNDLE; empty
    // when neither is set.
    static QString caFileFromEnvironment();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace kaldoria::net
