#include "net/HttpClient.h"

#include "FaultServer.h"
#include "LocalPorts.h"
#include "NginxServer.h"
#include "ScopedAuthority.h"
#include "TestCertificates.h"
#include "TestFiles.h"

#include "platform/TerminateRequest.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <thread>

using namespace kaldoria::net;
using kaldoria::platform::CancelToken;
using kaldoria::platform::TerminateRequest;
using namespace kaldoria::testsupport;
using std::chrono::milliseconds;

namespace {

// Long enough that only a stalled server runs it out.
constexpr milliseconds kPatience{60000};

// A served folder holding "file.bin" of `size` pattern bytes.
struct ServedFile {
    explicit ServedFile(qint64 size) : bytes(patternBytes(size)) {
        QFile file(path());
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
    }
    QString path() const { return folder.filePath(QStringLiteral("file.bin")); }

    QTemporaryDir folder;
    QByteArray bytes;
};

// A fault server whose HEAD answers come after `seconds`.
QStringList headDelay(const char* seconds) {
    return {QStringLiteral("--fault"), QStringLiteral("head-delay"), QStringLiteral("--stall"),
            QString::fromLatin1(seconds)};
}

} // namespace

// The probe is one HEAD with the launcher's user agent, its path's "\" sent as "/".
TEST(HttpClient, ProbeSendsOneHeadAsTheLauncher) {
    ServedFile served(1000);
    FaultServer server(served.path(), {});
    ASSERT_TRUE(server.start());
    HttpClient client;
    const HttpResult result = client.probe(server.url(QStringLiteral("base\\file.bin")), kPatience);
    EXPECT_TRUE(result.ok()) << result.message.toStdString();
    EXPECT_EQ(result.status, 200);
    const QStringList requests = server.requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_TRUE(
        requests[0].startsWith(QStringLiteral("REQ HEAD /base/file.bin range= ua=%1 ").arg(QLatin1String(kUserAgent))))
        << requests[0].toStdString();
}

// Only a final 2xx answer counts; a redirect that names no place to go is no answer either.
TEST(HttpClient, ProbeFailsOnEveryStatusOutside2xx) {
    ServedFile served(1000);
    NginxServer nginx({.root = served.folder.path(),
                       .locations = QStringLiteral("location = /forbidden { return 403; }\n"
                                                   "location = /broken { return 500; }\n"
                                                   "location = /busy { return 503; }\n"
                                                   "location = /nowhere { return 302; }\n"
                                                   "location = /empty { return 204; }\n")});
    ASSERT_TRUE(nginx.start()) << nginx.errorText().toStdString();
    const struct {
        const char* path;
        int status;
        HttpError error;
    } cases[] = {
        {"file.bin", 200, HttpError::None},    {"empty", 204, HttpError::None},    {"missing", 404, HttpError::Status},
        {"forbidden", 403, HttpError::Status}, {"broken", 500, HttpError::Status}, {"busy", 503, HttpError::Status},
        {"nowhere", 302, HttpError::Status},
    };
    HttpClient client;
    for (const auto& c : cases) {
        const HttpResult result = client.probe(nginx.url(QString::fromLatin1(c.path)), kPatience);
        EXPECT_EQ(result.error, c.error) << c.path << " " << result.message.toStdString();
        EXPECT_EQ(result.status, c.status) << c.path;
    }
}

TEST(HttpClient, RefusedConnectionIsAConnectError) {
    HttpClient client;
    const HttpResult result =
        client.probe(QStringLiteral("http://127.0.0.1:%1/file.bin").arg(unusedLocalPort()), kPatience);
    EXPECT_EQ(result.error, HttpError::Connect) << result.message.toStdString();
}

// A slow answer within the time-out counts; one later than it does not.
TEST(HttpClient, ProbeGivesUpAfterItsTimeOut) {
    ServedFile served(1000);
    FaultServer server(served.path(), headDelay("0.5"));
    ASSERT_TRUE(server.start());
    HttpClient client;
    const HttpResult late = client.probe(server.url(), milliseconds(200));
    EXPECT_EQ(late.error, HttpError::TimedOut) << late.message.toStdString();
    const HttpResult slow = client.probe(server.url(), kPatience);
    EXPECT_TRUE(slow.ok()) << slow.message.toStdString();
}

// A worker's probe blocked on a silent server ends when another thread cancels its token.
TEST(HttpClient, TokenCancelledFromAnotherThreadEndsABlockedProbe) {
    ServedFile served(1000);
    // Answers after the stall: a probe that misses the cancel ends with a success.
    FaultServer server(served.path(), headDelay("30"));
    ASSERT_TRUE(server.start());
    const CancelToken token;
    HttpClient client;
    client.setCancelToken(token);
    HttpResult result;
    std::thread worker([&] { result = client.probe(server.url(), kPatience); });
    while (server.requests().isEmpty())
        ;
    token.cancel();
    worker.join();
    EXPECT_EQ(result.error, HttpError::Aborted) << result.message.toStdString();
}

// A terminate request that arrives while a probe on the application's thread waits (here
// from a timer, an event it dispatches) gives the probe up as Aborted; ending the program is
// left to the caller. Later probes with the same token fail at once, sending nothing.
TEST(HttpClient, TerminateRequestAbortsAProbeWithoutEndingTheProgram) {
    ServedFile served(1000);
    FaultServer server(served.path(), headDelay("30"));
    ASSERT_TRUE(server.start());
    TerminateRequest::reset();
    int ended = 0;
    TerminateRequest::setEndProgramHook([&] { ++ended; });
    HttpClient client;
    client.setCancelToken(TerminateRequest::token());
    QTimer::singleShot(50, [] { TerminateRequest::request(); });
    const HttpResult result = client.probe(server.url(), kPatience);
    const HttpResult later = client.probe(server.url(), kPatience);
    TerminateRequest::setEndProgramHook({});
    TerminateRequest::reset();
    EXPECT_EQ(result.error, HttpError::Aborted);
    EXPECT_EQ(later.error, HttpError::Aborted);
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_EQ(ended, 0);
}

// A probe made on the application's thread keeps that thread's events flowing.
TEST(HttpClient, WaitOnTheApplicationThreadDispatchesEvents) {
    ServedFile served(1000);
    FaultServer server(served.path(), headDelay("0.6"));
    ASSERT_TRUE(server.start());
    HttpClient client;
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(10);
    EXPECT_TRUE(client.probe(server.url(), kPatience).ok());
    EXPECT_GT(ticks, 0);
}

struct TlsCase {
    const char* name;
    const char* variable; // names the private authority, or nullptr for the system's store
    bool succeeds;
};

class HttpClientTls : public ::testing::TestWithParam<TlsCase> {};

// HTTPS verifies the server against the authority the environment names, never blindly.
TEST_P(HttpClientTls, VerifiesAgainstTheNamedAuthority) {
    TestCertificates certificates;
    ASSERT_TRUE(certificates.make());
    ServedFile served(5000);
    NginxServer nginx(
        {.root = served.folder.path(), .certFile = certificates.certFile(), .keyFile = certificates.keyFile()});
    ASSERT_TRUE(nginx.start()) << nginx.errorText().toStdString();
    ScopedAuthority authority(GetParam().variable, certificates.caFile());

    HttpClient client;
    const HttpResult result = client.probe(nginx.url(QStringLiteral("file.bin")), kPatience);
    EXPECT_EQ(result.error, GetParam().succeeds ? HttpError::None : HttpError::Certificate)
        << result.message.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Authorities, HttpClientTls,
                         ::testing::Values(TlsCase{"SslCertFile", "SSL_CERT_FILE", true},
                                           TlsCase{"CurlCaBundle", "CURL_CA_BUNDLE", true},
                                           TlsCase{"SystemStoreOnly", nullptr, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HttpClient, RequestUrlTurnsBackslashesBeforeTheQuery) {
    const struct {
        const char* given;
        const char* sent;
    } cases[] = {
        {"http://h/a\\b\\c.kdz", "http://h/a/b/c.kdz"},
        {"http://h/a\\b?x\\y#z\\w", "http://h/a/b?x\\y#z\\w"},
        {"http://h/a\\b#z\\w?q\\r", "http://h/a/b#z\\w?q\\r"},
        {"http://h/base/\\updater.lst.kdz", "http://h/base//updater.lst.kdz"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HttpClient::requestUrl(QString::fromUtf8(c.given)), QByteArray(c.sent)) << c.given;
}

// Redirects are followed within http or up to https, at most five in a row; one from https
// down to http is refused before anything is sent there.
TEST(HttpClient, FollowsRedirectsUpToHttpsNeverDownAndAtMostFive) {
    TestCertificates certificates;
    ASSERT_TRUE(certificates.make());
    ServedFile served(1000);
    NginxServer plain({.root = served.folder.path()});
    ASSERT_TRUE(plain.start()) << plain.errorText().toStdString();
    NginxServer secure(
        {.root = served.folder.path(),
         .certFile = certificates.certFile(),
         .keyFile = certificates.keyFile(),
         .locations =
             QStringLiteral("location = /down.bin { return 301 %1; }").arg(plain.url(QStringLiteral("file.bin")))});
    ASSERT_TRUE(secure.start()) << secure.errorText().toStdString();
    // hop1 to hop6 each send on to the next; hop6 to the file. hop2 is five redirects away.
    QString hops =
        QStringLiteral("location = /up.bin { return 302 %1; }\n").arg(secure.url(QStringLiteral("file.bin")));
    const char* const codes[] = {"301", "302", "303", "307", "308", "301"};
    for (int i = 1; i <= 6; ++i) {
        const QString next = i == 6 ? QStringLiteral("/file.bin") : QStringLiteral("/hop%1.bin").arg(i + 1);
        hops +=
            QStringLiteral("location = /hop%1.bin { return %2 %3; }\n").arg(i).arg(QLatin1String(codes[i - 1]), next);
    }
    NginxServer entry({.root = served.folder.path(), .locations = hops});
    ASSERT_TRUE(entry.start()) << entry.errorText().toStdString();
    ScopedAuthority authority("SSL_CERT_FILE", certificates.caFile());

    const struct {
        QString url;
        bool followed;
    } cases[] = {
        {entry.url(QStringLiteral("up.bin")), true},
        {entry.url(QStringLiteral("hop2.bin")), true},
        {entry.url(QStringLiteral("hop1.bin")), false},
        {secure.url(QStringLiteral("down.bin")), false},
    };
    for (const auto& c : cases) {
        HttpClient client;
        const HttpResult result = client.probe(c.url, kPatience);
        if (c.followed) {
            EXPECT_TRUE(result.ok()) << c.url.toStdString() << result.message.toStdString();
            EXPECT_EQ(result.status, 200) << c.url.toStdString();
        } else {
            EXPECT_EQ(result.error, HttpError::Status) << c.url.toStdString() << result.message.toStdString();
            EXPECT_EQ(result.status / 100, 3) << c.url.toStdString();
        }
    }
    EXPECT_TRUE(plain.accessLog().isEmpty()) << plain.accessLog().join(u'\n').toStdString();
}
