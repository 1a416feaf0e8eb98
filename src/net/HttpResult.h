#pragma once

#include <QString>
#include <QtGlobal>

namespace kaldoria::net {

enum class HttpError {
    None,
    Connect,     // the server could not be reached (refused, unknown host)
    Status,      // the answer's status lies outside 2xx, or a redirect was not followed
    Aborted,     // the cancel token (a terminate request, closing) gave the request up
    TimedOut,    // a probe's time-out ran out
    Certificate, // the server's certificate is not trusted or does not name the host
    Transfer,    // anything else: the connection broke, the body fell short, TLS failed
};

// Outcome of one request. A failure is a value; nothing is thrown.
struct HttpResult {
    HttpError error = HttpError::None;
    int status = 0;      // HTTP status of the final answer; 0 when none arrived
    int systemError = 0; // the system's error number of a failed connect; 0 when none
    QString message;     // libcurl's description of a failure, for logs

    bool ok() const { return error == HttpError::None; }
};

} // namespace kaldoria::net
