/*
 * Helpers shared by the test servers. One starts a program and polls its port until it accepts
 * connections. One stops a process, first asking and then killing. One repeats a start callback a
 * few times.
 */
#include "ServerProcess.h"

#include "LocalPorts.h"

#include <QThread>

namespace kaldoria::testsupport {

namespace {
constexpr int kStartAttempts = 3;
constexpr int kPollMs = 20;
} // namespace

bool startListening(QProcess& process, const QString& program, const QStringList& arguments, quint16 port, int readyMs,
                    QString& error) {
    // Merged channels, so the error text on failure holds both standard output and standard error.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted()) {
        error = process.errorString();
        return false;
    }
    // Polls every 20 ms, so readyMs 5000 allows at most 250 checks. A process that exits early
    // ends the wait at once.
    for (int waited = 0; waited < readyMs; waited += kPollMs) {
        if (process.state() != QProcess::Running)
            break;
        if (acceptsConnections(port))
            return true;
        QThread::msleep(kPollMs);
    }
    stopProcess(process);
    error = QString::fromUtf8(process.readAll());
    return false;
}

void stopProcess(QProcess& process, int graceMs) {
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    // Kills only when terminate is not obeyed within graceMs; the last wait lets the killed
    // process be reaped.
    if (!process.waitForFinished(graceMs))
        process.kill();
    process.waitForFinished(1000);
}

bool startOnAFreePort(const std::function<bool()>& startOnce) {
    // kStartAttempts is 3; each startOnce call picks its own port.
    for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
        if (startOnce())
            return true;
    }
    return false;
}

} // namespace kaldoria::testsupport
