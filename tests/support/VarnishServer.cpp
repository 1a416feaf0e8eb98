#include "VarnishServer.h"

#include "LocalPorts.h"

#include <QStandardPaths>
#include <QThread>

namespace kaldoria::testsupport {

namespace {
constexpr int kStartAttempts = 3;
// varnishd compiles its rules with the C compiler before its child listens.
constexpr int kReadyWaitMs = 20000;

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
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(program(),
                    {QStringLiteral("-F"), QStringLiteral("-a"), QStringLiteral("127.0.0.1:%1").arg(m_port),
                     QStringLiteral("-b"), QStringLiteral("127.0.0.1:%1").arg(m_backendPort), QStringLiteral("-n"),
                     m_work.filePath(QStringLiteral("instance")), QStringLiteral("-s"), QStringLiteral("malloc,64m")});
    if (!m_process.waitForStarted()) {
        m_error = m_process.errorString();
        return false;
    }
    for (int waited = 0; waited < kReadyWaitMs; waited += 20) {
        if (m_process.state() != QProcess::Running)
            break;
        if (acceptsConnections(m_port))
            return true;
        QThread::msleep(20);
    }
    stop();
    m_error = QString::fromUtf8(m_process.readAll());
    return false;
}

bool VarnishServer::start() {
    if (!m_work.isValid()) {
        m_error = QStringLiteral("no work folder");
        return false;
    }
    // Another program may take the chosen port between choosing and listening: try again.
    for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
        if (startOnce())
            return true;
    }
    return false;
}

void VarnishServer::stop() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(10000))
        m_process.kill();
    m_process.waitForFinished(1000);
}

} // namespace kaldoria::testsupport
