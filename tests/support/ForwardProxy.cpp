#include "ForwardProxy.h"

#include "LocalPorts.h"

#include <QFile>
#include <QRegularExpression>
#include <QThread>

namespace kaldoria::testsupport {

namespace {
constexpr int kStartAttempts = 3;
constexpr int kReadyWaitMs = 5000;
} // namespace

ForwardProxy::~ForwardProxy() {
    stop();
}

QString ForwardProxy::url() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

QStringList ForwardProxy::requests() {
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
    m_port = unusedLocalPort();
    // Without ConnectPort lines tinyproxy tunnels to every port.
    const QString config = QStringLiteral("Port %1\nListen 127.0.0.1\nTimeout 60\nMaxClients 100\n"
                                          "Allow 127.0.0.1\nLogLevel Connect\n")
                               .arg(m_port);
    const QString configFile = m_folder.filePath(QStringLiteral("tinyproxy.conf"));
    QFile file(configFile);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(config.toUtf8()) != config.size()) {
        m_error = QStringLiteral("cannot write ") + configFile;
        return false;
    }
    file.close();
    m_output.clear();
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(QStringLiteral("tinyproxy"), {QStringLiteral("-d"), QStringLiteral("-c"), configFile});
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

bool ForwardProxy::start() {
    if (!m_folder.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    // Another program may take the chosen port between choosing and listening: try again.
    for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
        if (startOnce())
            return true;
    }
    return false;
}

void ForwardProxy::stop() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000))
        m_process.kill();
    m_process.waitForFinished(1000);
}

} // namespace kaldoria::testsupport
