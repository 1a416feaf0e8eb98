/*
 * Runs tinyproxy as a child process for tests. startOnce writes a configuration for a freshly
 * chosen port and starts the proxy, start repeats that on new ports, and stop ends it. requests
 * parses the proxy's merged output for logged requests. m_output keeps everything read since the
 * last start, so requests returns all requests so far, not only new ones.
 */
#include "ForwardProxy.h"

#include "LocalPorts.h"
#include "ServerProcess.h"

#include <QFile>
#include <QRegularExpression>

namespace kaldoria::testsupport {

namespace {
constexpr int kReadyWaitMs = 5000;
} // namespace

ForwardProxy::~ForwardProxy() {
    stop();
}

QString ForwardProxy::url() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

QStringList ForwardProxy::requests() {
    // Keeps reading while output arrives within 20 ms of the last, so lines logged just before the
    // call are included.
    while (m_process.waitForReadyRead(20))
        ;
    m_output += QString::fromUtf8(m_process.readAll());
    // tinyproxy logs each request as "... Request (file descriptor N): METHOD TARGET HTTP/1.1".
    static const QRegularExpression request(QStringLiteral(R"(Request \(file descriptor \d+\): (\S+ \S+))"));
    QStringList found;
    for (auto match = request.globalMatch(m_output); match.hasNext();)
        found << match.next().captured(1);
    return found;
}

bool ForwardProxy::startOnce() {
    // A new port on each attempt, so a retry after another program took the port uses a different
    // one.
    m_port = unusedLocalPort();
    // Without ConnectPort lines tinyproxy tunnels to every port.
    const QString config = QStringLiteral("Port %1\nListen 127.0.0.1\nTimeout 60\nMaxClients 100\n"
                                          "Allow 127.0.0.1\nLogLevel Connect\n")
                               .arg(m_port);
    const QString configFile = m_folder.filePath(QStringLiteral("tinyproxy.conf"));
    QFile file(configFile);
    // A short write counts as failure; the text is ASCII, so its character count equals its byte
    // count.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(config.toUtf8()) != config.size()) {
        m_error = QStringLiteral("cannot write ") + configFile;
        return false;
    }
    file.close();
    // Output from an earlier failed attempt would otherwise show up in requests().
    m_output.clear();
    return startListening(m_process, QStringLiteral("tinyproxy"),
                          {QStringLiteral("-d"), QStringLiteral("-c"), configFile}, m_port, kReadyWaitMs, m_error);
}

bool ForwardProxy::start() {
    if (!m_folder.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    return startOnAFreePort([this] { return startOnce(); });
}

void ForwardProxy::stop() {
    stopProcess(m_process);
}

} // namespace kaldoria::testsupport
