/*
 * Checks how judgeRangeAnswer rules on one HTTP answer to a range request, and how judgeRangeEnd
 * rules on a body that has ended. Each Case row pairs a RangeRequest with a status and header
 * fields. headOf turns those into a parsed head, and the test compares the RangeVerdict's action,
 * failure and learned facts against the row. The requests declared below stand for the kinds of
 * request the judge tells apart: a file's first range, a later range, a restart of the whole file,
 * and a resumed file.
 */
#include "download/RangeAnswer.h"
#include "net/HttpResponseHead.h"

#include <gtest/gtest.h>

namespace kaldoria::download {

namespace {

using Action = RangeVerdict::Action;
using Learned = RangeVerdict::Learned;
using Kind = DownloadFailure::Kind;

// The first request of a file of unknown length, for its first 1000 bytes.
const RangeRequest kFirst{.next = 0, .last = 999, .firstOfFile = true};
// A later range of a 5000-byte file whose length is known.
const RangeRequest kLater{.next = 2000, .last = 2999, .fileLength = 5000};
// A file started again whole, after its server ignored a range.
const RangeRequest kWhole{.next = 0, .last = -1, .firstOfFile = true, .whole = true};
// A resumed 5000-byte file asking for the bytes an earlier fetch did not leave.
const RangeRequest kResumed{.next = 3000, .last = 3999, .fileLength = 5000, .confirming = true, .validator = "\"v1\""};
// Its validator is a date, so a resumed answer is confirmed by a matching Last-Modified even when
// its ETag differs, as resumed_same_date shows.
const RangeRequest kResumedByDate{
    .next = 3000, .last = 3999, .fileLength = 5000, .confirming = true, .validator = "Tue, 01 Oct 2024 10:00:00 GMT"};

// One expected verdict. Fields after action are positional, so a failing row must spell out
// length, firstRangeLast and validator before it can give the failure kind.
struct Case {
    const char* name;
    RangeRequest request;
    // Used twice: as the judge's status argument and in the status line of the head.
    long status;
    std::vector<QByteArray> fields;
    Action action;
    Learned learned = Learned::Nothing;
    // Compared only when learned is WholeLength or RangedLength; -1 stands for a length the answer
    // did not give.
    qint64 length = -1;
    // Last byte of the first range actually granted, compared only for RangedLength.
    qint64 firstRangeLast = -1;
    QByteArray validator{};
    DownloadFailure::Kind failure = Kind::None;
    // Stays 0 except for HttpStatus failures, which carry the answer's status.
    int httpStatus = 0;
};

// gtest calls this to print a parameter in messages, so a failing row shows its name instead of a
// byte dump of the struct.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

// Builds the head line by line, ending each line in CRLF as it arrives on the wire, with a fixed
// reason phrase after the status number.
net::HttpResponseHead headOf(long status, const std::vector<QByteArray>& fields) {
    net::HttpResponseHead head;
    head.addLine("HTTP/1.1 " + QByteArray::number(qint64(status)) + " X\r\n");
    for (const QByteArray& field : fields)
        head.addLine(field + "\r\n");
    return head;
}

// Has no state of its own; each Case row runs as its own test, named by the lambda at the end of
// the instantiation.
class RangeAnswerTest : public ::testing::TestWithParam<Case> {};

} // namespace

TEST_P(RangeAnswerTest, Judges) {
    const Case& c = GetParam();
    const RangeVerdict verdict = judgeRangeAnswer(c.request, c.status, headOf(c.status, c.fields));
    EXPECT_EQ(verdict.action, c.action);
    EXPECT_EQ(verdict.failure.kind, c.failure);
    EXPECT_EQ(verdict.failure.httpStatus, c.httpStatus);
    EXPECT_EQ(verdict.learned, c.learned);
    // A verdict that learned nothing has its length fields left unchecked, so rows with
    // Learned::Nothing need no real values there.
    if (c.learned == Learned::WholeLength || c.learned == Learned::RangedLength) {
        EXPECT_EQ(verdict.length, c.length);
    }
    // Only a first ranged answer teaches the last byte granted and the version's validator.
    if (c.learned == Learned::RangedLength) {
        EXPECT_EQ(verdict.firstRangeLast, c.firstRangeLast);
        EXPECT_EQ(verdict.validator, c.validator);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, RangeAnswerTest,
    ::testing::Values(
        // The first answer teaches the file's length and the validator of its version.
        Case{"first_range_teaches_length_and_strong_etag",
             kFirst,
             206,
             {"Content-Range: bytes 0-999/5000", "ETag: \"v1\"", "Last-Modified: Tue, 01 Oct 2024 10:00:00 GMT"},
             Action::Take,
             Learned::RangedLength,
             5000,
             999,
             "\"v1\""},
        Case{"weak_etag_gives_way_to_the_date",
             kFirst,
             206,
             {"Content-Range: bytes 0-999/5000", "ETag: W/\"v1\"", "Last-Modified: Tue, 01 Oct 2024 10:00:00 GMT"},
             Action::Take,
             Learned::RangedLength,
             5000,
             999,
             "Tue, 01 Oct 2024 10:00:00 GMT"},
        Case{"file_shorter_than_the_first_range",
             kFirst,
             206,
             {"Content-Range: bytes 0-99/100"},
             Action::Take,
             Learned::RangedLength,
             100,
             99},
        Case{"first_range_cut_short",
             kFirst,
             206,
             {"Content-Range: bytes 0-499/5000"},
             Action::Refuse,
             Learned::Nothing,
             -1,
             -1,
             {},
             Kind::Transfer},
        Case{"first_range_without_total", kFirst, 206, {"Content-Range: bytes 0-999/*"}, Action::RestartWhole},
        Case{"empty_file_has_no_first_range", kFirst, 416, {}, Action::RestartWhole},
        Case{"whole_file_for_the_first_request",
             kFirst,
             200,
             {"Content-Length: 5000"},
             Action::Take,
             Learned::WholeLength,
             5000},
        Case{"whole_file_without_length", kFirst, 200, {}, Action::Take, Learned::WholeLength, -1},
        // Later ranges must be exactly what was asked for.
        Case{"later_range_as_asked", kLater, 206, {"Content-Range: bytes 2000-2999/5000"}, Action::Take},
        Case{"later_range_from_elsewhere",
             kLater,
             206,
             {"Content-Range: bytes 2001-2999/5000"},
             Action::Refuse,
             Learned::Nothing,
             -1,
             -1,
             {},
             Kind::Transfer},
        // The file was replaced between its first answer and this one.
        Case{"later_range_of_another_length",
             kLater,
             206,
             {"Content-Range: bytes 2000-2999/6000"},
             Action::Refuse,
             Learned::Nothing,
             -1,
             -1,
             {},
             Kind::Changed},
        Case{"later_range_of_a_shorter_file",
             kLater,
             206,
             {"Content-Range: bytes 2000-2499/2500"},
             Action::Refuse,
             Learned::Nothing,
             -1,
             -1,
             {},
             Kind::Changed},
        Case{"later_range_past_the_end_of_a_shorter_file",
             kLater,
             416,
             {"Content-Range: bytes */1500"},
             Action::Refuse,
             Learned::Nothing,
             -1,
             -1,
             {},
             Kind::Changed},
        Case{"later_range_without_content_range",
             kLater,
             206,
             {},
             Action::Refuse,
             Learned::Nothing,
             -1,
             -1,
             {},
             Kind::Transfer},
        Case{"ignored_range_starts_the_file_whole", kLater, 200, {"Content-Length: 5000"}, Action::RestartWhole},
        Case{"missing_file", kLater, 404, {}, Action::Refuse, Learned::Nothing, -1, -1, {}, Kind::HttpStatus, 404},
        Case{"server_error", kFirst, 503, {}, Action::Refuse, Learned::Nothing, -1, -1, {}, Kind::HttpStatus, 503},
        Case{"whole_file_again", kWhole, 200, {"Content-Length: 5000"}, Action::Take, Learned::WholeLength, 5000},
        Case{"empty_whole_file_is_a_status",
             kWhole,
             416,
             {},
             Action::Refuse,
             Learned::Nothing,
             -1,
             -1,
             {},
             Kind::HttpStatus,
             416},
        Case{"range_where_the_whole_file_was_asked",
             kWhole,
             206,
             {"Content-Range: bytes 0-999/5000"},
             Action::Refuse,
             Learned::Nothing,
             -1,
             -1,
             {},
             Kind::Transfer},
        // A resumed file is continued only when the server vouches that it is the same version.
        Case{"resumed_same_etag",
             kResumed,
             206,
             {"Content-Range: bytes 3000-3999/5000", "ETag: \"v1\""},
             Action::Take,
             Learned::Confirmed},
        Case{"resumed_same_date",
             kResumedByDate,
             206,
             {"Content-Range: bytes 3000-3999/5000", "ETag: \"v2\"", "Last-Modified: Tue, 01 Oct 2024 10:00:00 GMT"},
             Action::Take,
             Learned::Confirmed},
        Case{"resumed_other_etag",
             kResumed,
             206,
             {"Content-Range: bytes 3000-3999/5000", "ETag: \"v2\""},
             Action::StartOver},
        Case{"resumed_other_length",
             kResumed,
             206,
             {"Content-Range: bytes 3000-3999/6000", "ETag: \"v1\""},
             Action::StartOver},
        Case{"resumed_same_file_wrong_range",
             kResumed,
             206,
             {"Content-Range: bytes 3000-3499/5000", "ETag: \"v1\""},
             Action::Refuse,
             Learned::Nothing,
             -1,
             -1,
             {},
             Kind::Transfer},
        Case{"resumed_condition_failed", kResumed, 200, {"ETag: \"v2\""}, Action::StartOver},
        Case{"resumed_file_now_too_short", kResumed, 416, {}, Action::StartOver},
        Case{"resumed_file_gone",
             kResumed,
             404,
             {},
             Action::Refuse,
             Learned::Nothing,
             -1,
             -1,
             {},
             Kind::HttpStatus,
             404}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A body that ended without a transport error fails when its range did not get all it asked for.
TEST(RangeAnswer, EndOfBody) {
    // One body end. written counts the bytes stored, and a last of -1 asks for everything up to
    // the end of a file of unknown length.
    struct End {
        bool answered;
        qint64 first, last, written;
        const char* failure; // empty when the range is complete
    };
    // Example: 0-999 asks for 1000 bytes, so 400 written gives "short body: 400 of 1000 bytes".
    // The unanswered row fails whatever its counts are.
    const End ends[] = {
        {true, 0, 999, 1000, ""},
        {true, 1000, 1999, 1000, ""},
        {true, 0, 999, 400, "short body: 400 of 1000 bytes"},
        {true, 0, -1, 0, ""}, // up to the end of a file of unknown length: whatever came
        {false, 0, 999, 0, "no answer"},
    };
    for (const End& end : ends) {
        const DownloadFailure failure = judgeRangeEnd(end.answered, end.first, end.last, end.written);
        // A row with failure text expects a transfer failure carrying exactly that text; a row
        // without one expects a default DownloadFailure.
        const DownloadFailure expected =
            *end.failure ? DownloadFailure::transfer(QString::fromLatin1(end.failure)) : DownloadFailure();
        EXPECT_EQ(failure.kind, expected.kind) << end.first << "-" << end.last << " " << end.written;
        // Comparing describe() checks the message text as well as the kind.
        EXPECT_EQ(failure.describe(), expected.describe());
    }
}

} // namespace kaldoria::download
