/*
 * Runs varnishd in the foreground in front of one backend port, with its instance folder in a
 * temporary work folder. start repeats startOnce on fresh ports, waiting up to 20 s each time, and
 * stop gives it ten seconds to end before killing it.
 */
#include "VarnishServer.h"

#include "LocalPorts.h"
#include "ServerProcess.h"

#include <QStandardPaths>

namespace kaldoria::testsupport {

namespace {
// varnishd compiles its rules with the C compiler before its child listens.
constexpr int kReadyWaitMs = 20000;

// Falls back to /usr/sbin when varnishd is not on PATH; empty when neither has it, which
// available() reports as false.
QString program() {
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("varnishd"));
    if (!onPath.isEmpty())
        return onPath;
    // Debian installs it in /usr/sbin, which a plain user's PATH may lack.
    return QStandardPaths::findExecutable(QStringLiteral("varnishd"), {QStringLiteral("/usr/sbin")});
}
} // namespace

VarnishServer::VarnishServer(quint16 backendPort) : m_backendPort(backendPort) {}

VarnishServer::~VarnishServer() {
    stop();
}

bool VarnishServer::available() {
    return !program().isEmpty();
}

QString VarnishServer::url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1/%2").arg(m_port).arg(path);
}

bool VarnishServer::startOnce() {
    m_port = unusedLocalPort();
    // -F keeps it in the foreground, -a is where it listens, -b the backend, -n its instance
    // folder and -s a 64 MB in-memory cache.
    return startListening(m_process, program(),
                          {QStringLiteral("-F"), QStringLiteral("-a"), QStringLiteral("127.0.0.1:%1").arg(m_port),
                           QStringLiteral("-b"), QStringLiteral("127.0.0.1:%1").arg(m_backendPort),
                           QStringLiteral("-n"), m_work.filePath(QStringLiteral("instance")), QStringLiteral("-s"),
                           QStringLiteral("malloc,64m")},
                          m_port, kReadyWaitMs, m_error);
}

bool VarnishServer::start() {
    if (!m_work.isValid()) {
        m_error = QStringLiteral("no work folder");
        return false;
    }
    return startOnAFreePort([this] { return startOnce(); });
}

void VarnishServer::stop() {
    // Ten seconds of grace instead of the default five.
    stopProcess(m_process, 10000);
}

} // namespace kaldoria::testsupport
