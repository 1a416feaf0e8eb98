#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

namespace kaldoria::testsupport {

// Starts `program` with `arguments` in `process` and waits up to `readyMs` until something
// accepts connections on 127.0.0.1:`port`. When it does not, the process is stopped and `error`
// holds why (what it printed).
bool startListening(QProcess& process, const QString& program, const QStringList& arguments, quint16 port, int readyMs,
                    QString& error);

// Ends `process` if it runs: asks it to end, and kills it after `graceMs`.
void stopProcess(QProcess& process, int graceMs = 5000);

// Calls `startOnce`, which chooses a free port, up to three times: another program may take the
// chosen port between choosing and listening.
bool startOnAFreePort(const std::function<bool()>& startOnce);

} // namespace kaldoria::testsupport
