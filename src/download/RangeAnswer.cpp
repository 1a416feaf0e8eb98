#include "download/RangeAnswer.h"

#include "net/HttpResponseHead.h"

#include <algorithm>
#include <optional>

namespace kaldoria::download {

namespace {

using Action = RangeVerdict::Action;
using Learned = RangeVerdict::Learned;

RangeVerdict refuse(DownloadFailure failure) {
    return {.action = Action::Refuse, .failure = std::move(failure)};
}

RangeVerdict refuseStatus(long status) {
    DownloadFailure failure;
    failure.kind = DownloadFailure::Kind::HttpStatus;
    failure.httpStatus = int(status);
    return refuse(failure);
}

RangeVerdict rangeMismatch() {
    return refuse(DownloadFailure::transfer(QStringLiteral("the answer did not match the range asked for")));
}

// A later range's answer that gives the file another length than its first answer did: the
// server's file was replaced between the two, and the bytes already here belong to the old one.
RangeVerdict fileChanged(const RangeRequest& request, const QString& now) {
    return refuse(DownloadFailure::changed(now + QStringLiteral(", it was %1 bytes long").arg(request.fileLength)));
}

RangeVerdict judgeFreshAnswer(const RangeRequest& request, long status, const net::HttpResponseHead& head) {
    if (status == 416 && request.firstOfFile && !request.whole)
        return {.action = Action::RestartWhole}; // an empty file has no first range to send
    if (status == 416 && request.fileLength >= 0 && !request.whole)
        return fileChanged(request, QStringLiteral("it ends before byte %1 now").arg(request.next));
    if (status < 200 || status > 299)
        return refuseStatus(status);
    if (status != 206) {
        // The whole file: the answer to the file's first request, or to a request without a
        // range. Anywhere else the server ignored a range, and the file starts again whole.
        if (request.firstOfFile)
            return {.learned = Learned::WholeLength, .length = head.contentLength()};
        return {.action = Action::RestartWhole};
    }
    if (request.whole)
        return rangeMismatch();
    const std::optional<net::ContentRange> answer = head.contentRange();
    if (!answer || answer->first != request.next)
        return rangeMismatch();
    if (request.fileLength < 0) {
        if (answer->total < 0)
            return {.action = Action::RestartWhole}; // without the length the file cannot be cut
        if (answer->last != std::min(request.last, answer->total - 1))
            return rangeMismatch();
        return {.learned = Learned::RangedLength,
                .length = answer->total,
                .firstRangeLast = answer->last,
                .validator = validatorOf(head)};
    }
    if (answer->total >= 0 && answer->total != request.fileLength)
        return fileChanged(request, QStringLiteral("it is %1 bytes long now").arg(answer->total));
    if (answer->last != request.last || answer->total != request.fileLength)
        return rangeMismatch();
    return {};
}

// An answer to a request on the condition that the file is the one recorded.
RangeVerdict judgeResumedAnswer(const RangeRequest& request, long status, const net::HttpResponseHead& head) {
    if (status == 206) {
        const std::optional<net::ContentRange> answer = head.contentRange();
        // A server that ignores the condition may still send a range of a changed file; its
        // validator or length gives it away.
        const QByteArray validator =
            request.validator.startsWith('"') ? head.header("etag") : head.header("last-modified");
        if (answer && answer->total == request.fileLength && validator == request.validator) {
            if (answer->first != request.next || answer->last != request.last)
                return rangeMismatch();
            return {.learned = Learned::Confirmed};
        }
        return {.action = Action::StartOver};
    }
    // The whole new file (the condition failed), or a file now too short for the range.
    if (status == 200 || status == 416)
        return {.action = Action::StartOver};
    return refuseStatus(status);
}

} // namespace

RangeVerdict judgeRangeAnswer(const RangeRequest& request, long status, const net::HttpResponseHead& head) {
    return request.confirming ? judgeResumedAnswer(request, status, head) : judgeFreshAnswer(request, status, head);
}

DownloadFailure judgeRangeEnd(bool answered, qint64 first, qint64 last, qint64 written) {
    if (!answered)
        return DownloadFailure::transfer(QStringLiteral("no answer"));
    const qint64 length = last - first + 1;
    if (last >= 0 && written < length)
        return DownloadFailure::transfer(QStringLiteral("short body: %1 of %2 bytes").arg(written).arg(length));
    return {};
}

QByteArray validatorOf(const net::HttpResponseHead& head) {
    const QByteArray etag = head.header("etag");
    if (!etag.isEmpty() && !etag.startsWith("W/"))
        return etag;
    return head.header("last-modified");
}

} // namespace kaldoria::download
