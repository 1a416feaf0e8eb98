#pragma once

#include "platform/DiskShortage.h"

#include <optional>

#include <QString>
#include <QtGlobal>

namespace kaldoria::net {
struct HttpResult;
}

namespace kaldoria::download {

// Why a download failed, kept as a value until a log or a terminal shows it.
struct DownloadFailure {
    enum class Kind {
        None,        // no failure
        HttpStatus,  // the server answered with an error status, or a redirect that was not followed
        Connect,     // the server could not be reached
        Certificate, // the server's TLS certificate is not trusted or does not name the host
        Transfer,    // the connection broke, the body fell short or did not match the range
        Changed,     // the file's length on the server changed between two of its ranges
        Oversized,   // the answer announced or sent more bytes than the file may have
        DiskFull,    // the target did not fit on its disk
        LocalFile,   // the target could not be created or written for another reason
        Aborted,     // the download was cut by a stop or a terminate request
    };

    Kind kind = Kind::None;
    int httpStatus = 0; // the server's status when an answer arrived; 0 otherwise
    // DiskFull: the bytes the download still needed on the disk, and those free there.
    std::optional<platform::DiskShortage> diskShortage{};
    int systemError = 0; // the system's error number (refused connect, failed write); 0 when none
    QString message;     // libcurl's or the system's description; may be empty

    // The failure of a request, from what the HTTP client reported.
    static DownloadFailure fromRequest(const net::HttpResult& result);
    // A failed write or create of a local file, from its system error number.
    static DownloadFailure fromWriteError(int error, qint64 bytesNeeded, qint64 bytesFree);
    static DownloadFailure transfer(const QString& message);
    static DownloadFailure changed(const QString& message);
    // An answer longer than the `maxBytes` the file may have.
    static DownloadFailure oversized(qint64 maxBytes);

    // One English line for a log or a terminal, e.g. "HTTP status 404" or
    // "disk full: 12.0 MiB needed, 3.1 MiB free".
    QString describe() const;
};

} // namespace kaldoria::download
