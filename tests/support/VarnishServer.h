#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace kaldoria::testsupport {

// varnish, a caching proxy with its default rules, on 127.0.0.1 at a port chosen at run time in
// front of one server on 127.0.0.1 (the backend); its work folder is its own and it is stopped
// on destruction. By default it keeps an answer that names no lifetime for two minutes and
// answers a request for the same address (query included) from it, whatever the request's
// own Cache-Control.
class VarnishServer {
public:
    explicit VarnishServer(quint16 backendPort);
    ~VarnishServer();

    VarnishServer(const VarnishServer&) = delete;
    VarnishServer& operator=(const VarnishServer&) = delete;

    // Whether varnishd is installed here.
    static bool available();

    // Starts varnishd and waits until it accepts connections; false with errorText() when it
    // could not be started.
    bool start();
    QString errorText() const { return m_error; }

    // "http://127.0.0.1:PORT/" followed by `path`.
    QString url(const QString& path = {}) const;

private:
    bool startOnce();
    void stop();

    quint16 m_backendPort;
    QTemporaryDir m_work;
    QProcess m_process;
    quint16 m_port = 0;
    QString m_error;
};

} // namespace kaldoria::testsupport
