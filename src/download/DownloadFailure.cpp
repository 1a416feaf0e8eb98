/*
 * Turns the different ways a download fails into one DownloadFailure value, and that value into
 * one English line. Each factory sets a Kind plus whichever of status, system error, message and
 * disk shortage that kind uses. describe() picks a lead text by kind and appends the message after
 * a colon when it is not empty. DiskFull is the exception: it prints the shortage instead of the
 * message.
 */
#include "download/DownloadFailure.h"

#include "net/HttpResult.h"

#include <cerrno>
#include <cstring>

namespace kaldoria::download {

namespace {

QString mebibytes(qint64 bytes) {
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" MiB");
}

// The system's text for an error number, starting in lower case to fit inside a line.
QString systemText(int error) {
    QString text = QString::fromLocal8Bit(std::strerror(error));
    // Only the first character is lowered, so the text can follow a lead and a colon; an empty
    // text stays empty.
    if (!text.isEmpty())
        text[0] = text[0].toLower();
    return text;
}

// `lead`, followed by the detail when there is one.
QString withDetail(const QString& lead, const QString& detail) {
    return detail.isEmpty() ? lead : lead + QStringLiteral(": ") + detail;
}

} // namespace

DownloadFailure DownloadFailure::fromRequest(const net::HttpResult& result) {
    DownloadFailure failure;
    // Status and message are copied for every error kind, None included, so a success keeps its
    // status.
    failure.httpStatus = result.status;
    failure.message = result.message;
    switch (result.error) {
    // With no error the kind stays None, and describe() gives "no failure".
    case net::HttpError::None:
        break;
    case net::HttpError::Status:
        failure.kind = Kind::HttpStatus;
        break;
    case net::HttpError::Connect:
        failure.kind = Kind::Connect;
        // Only a connect failure keeps the system's error number, and describe() then uses that
        // number's text as the lead.
        failure.systemError = result.systemError;
        break;
    case net::HttpError::Certificate:
        failure.kind = Kind::Certificate;
        break;
    case net::HttpError::Aborted:
        failure.kind = Kind::Aborted;
        break;
    // A timeout is not told apart from a broken transfer.
    case net::HttpError::TimedOut:
    case net::HttpError::Transfer:
        failure.kind = Kind::Transfer;
        break;
    }
    return failure;
}

DownloadFailure DownloadFailure::fromWriteError(int error, qint64 bytesNeeded, qint64 bytesFree) {
    DownloadFailure failure;
    failure.systemError = error;
    failure.message = systemText(error);
    // Only ENOSPC counts as disk full and keeps the byte counts. Every other number becomes a
    // local file error, and its counts are dropped.
    if (error == ENOSPC) {
        failure.kind = Kind::DiskFull;
        failure.diskShortage = platform::DiskShortage{.bytesNeeded = bytesNeeded, .bytesFree = bytesFree};
    } else {
        failure.kind = Kind::LocalFile;
    }
    return failure;
}

DownloadFailure DownloadFailure::transfer(const QString& message) {
    DownloadFailure failure;
    failure.kind = Kind::Transfer;
    failure.message = message;
    return failure;
}

DownloadFailure DownloadFailure::changed(const QString& message) {
    DownloadFailure failure;
    failure.kind = Kind::Changed;
    failure.message = message;
    return failure;
}

DownloadFailure DownloadFailure::oversized(qint64 maxBytes) {
    DownloadFailure failure;
    failure.kind = Kind::Oversized;
    // The limit goes into the message, so describe() gives, for example, "answer refused: longer
    // than the 1000 bytes it may have".
    failure.message = QStringLiteral("longer than the %1 bytes it may have").arg(maxBytes);
    return failure;
}

QString DownloadFailure::describe() const {
    switch (kind) {
    case Kind::None:
        return QStringLiteral("no failure");
    case Kind::HttpStatus:
        return withDetail(QStringLiteral("HTTP status ") + QString::number(httpStatus), message);
    case Kind::Connect:
        // When a system error number is present, the system's text leads in place of the fixed
        // one.
        if (systemError != 0)
            return withDetail(systemText(systemError), message);
        return withDetail(QStringLiteral("cannot connect"), message);
    case Kind::Certificate:
        return withDetail(QStringLiteral("certificate not trusted"), message);
    case Kind::Transfer:
        return withDetail(QStringLiteral("transfer failed"), message);
    case Kind::Changed:
        return withDetail(QStringLiteral("the file changed on the server while it was fetched"), message);
    case Kind::Oversized:
        return withDetail(QStringLiteral("answer refused"), message);
    case Kind::DiskFull:
        // The message is left out here. A DiskFull without a shortage prints 0.0 MiB for both
        // counts.
        return QStringLiteral("disk full: ") + mebibytes(diskShortage ? diskShortage->bytesNeeded : 0) +
               QStringLiteral(" needed, ") + mebibytes(diskShortage ? diskShortage->bytesFree : 0) +
               QStringLiteral(" free");
    case Kind::LocalFile:
        return withDetail(QStringLiteral("cannot write the file"), message);
    case Kind::Aborted:
        return withDetail(QStringLiteral("aborted"), message);
    }
    // Reached only for a value outside the enumerators, and the line is then empty.
    return {};
}

} // namespace kaldoria::download
