#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace kaldoria::testsupport {

// A company's forward proxy: tinyproxy on 127.0.0.1 at a port chosen at run time, with its own
// configuration in a temporary folder, open to clients on 127.0.0.1 and tunnelling HTTPS with
// CONNECT to any port. Stopped on destruction.
class ForwardProxy {
public:
    ForwardProxy() = default;
    ~ForwardProxy();

    ForwardProxy(const ForwardProxy&) = delete;
    ForwardProxy& operator=(const ForwardProxy&) = delete;

    // Starts tinyproxy and waits until it accepts connections; false with errorText() when it
    // could not be started.
    bool start();
    QString errorText() const { return m_error; }

    // "http://127.0.0.1:PORT", as the https_proxy variable names it.
    QString url() const;

    // The requests the proxy received so far, one "METHOD target" each (for a tunnel
    // "CONNECT 127.0.0.1:443").
    QStringList requests();

private:
    bool startOnce();
    void stop();

    QTemporaryDir m_folder;
    QProcess m_process;
    QString m_output;
    quint16 m_port = 0;
    QString m_error;
};

} // namespace kaldoria::testsupport
