#pragma once

#include "download/DownloadFailure.h"

#include <QByteArray>
#include <QtGlobal>

namespace kaldoria::net {
class HttpResponseHead;
}

namespace kaldoria::download {

// What the engine asked for, and knew of the file, when it sent a range's request.
struct RangeRequest {
    qint64 next = 0;          // the first byte asked for
    qint64 last = -1;         // the last byte asked for; -1 up to the end of the file
    qint64 fileLength = -1;   // -1 while unknown
    bool firstOfFile = false; // the file's first request: its length unknown and nothing written yet
    bool whole = false;       // the whole file, asked for without a range
    // A resumed file whose bytes are not yet vouched for: the request carried If-Range with this
    // recorded validator.
    bool confirming = false;
    QByteArray validator{};
};

// What an answer's status and head mean for the range they answer.
struct RangeVerdict {
    enum class Action {
        Take,         // the body is the range's bytes (or the whole file's)
        Refuse,       // `failure` says why
        RestartWhole, // the server sends this file only whole: it starts again without ranges
        StartOver,    // the file changed since an earlier fetch: it starts again from nothing
    };
    // What a taken answer teaches about the file.
    enum class Learned {
        Nothing,
        WholeLength,  // the whole file comes; `length` is its Content-Length, -1 when absent
        RangedLength, // `length` is the file's, `firstRangeLast` where the first range ends
        Confirmed,    // the server's file is the one an earlier fetch left part of
    };

    Action action = Action::Take;
    DownloadFailure failure{};
    Learned learned = Learned::Nothing;
    qint64 length = -1;
    qint64 firstRangeLast = -1;
    QByteArray validator{}; // RangedLength: the one that names this version of the file
};

// Judges the final answer to `request`, whose status is `status` and whose fields are `head`.
// A later range of a file whose length is known that the server answers with another total
// length, or with 416 (the file ends before the range), is refused as DownloadFailure::Changed.
RangeVerdict judgeRangeAnswer(const RangeRequest& request, long status, const net::HttpResponseHead& head);

// After a body ended without a transport error: whether the range got all it asked for.
// `answered`: an answer's head was judged; `last` -1 for a range up to the end of the file.
DownloadFailure judgeRangeEnd(bool answered, qint64 first, qint64 last, qint64 written);

// What names this version of the file: a strong ETag, else the Last-Modified date; empty when
// the answer has neither. A weak ETag cannot vouch for the bytes of a range.
QByteArray validatorOf(const net::HttpResponseHead& head);

} // namespace kaldoria::download
