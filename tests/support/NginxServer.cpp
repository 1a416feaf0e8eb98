/*
 * Runs nginx as a child process on a temporary prefix folder. writeConfig turns NginxOptions into
 * nginx.conf. startOnce picks the port and starts nginx in the foreground with that prefix, and
 * start repeats that on fresh ports. The access log lies in the prefix, so accessLog and
 * clearAccessLog read and empty the file nginx writes in its own log format.
 */
#include "NginxServer.h"

#include "LocalPorts.h"
#include "ServerProcess.h"

#include <QDir>
#include <QFile>
#include <QThread>

#include <unistd.h>

namespace kaldoria::testsupport {

namespace {
constexpr int kReadyWaitMs = 5000;
} // namespace

NginxServer::NginxServer(NginxOptions options) : m_options(std::move(options)) {}

NginxServer::~NginxServer() {
    stop();
}

QString NginxServer::url(const QString& path) const {
    // Only the certificate decides the scheme; keyFile and http2 play no part here.
    const QString scheme = m_options.certFile.isEmpty() ? QStringLiteral("http") : QStringLiteral("https");
    return QStringLiteral("%1://127.0.0.1:%2/%3").arg(scheme).arg(m_port).arg(path);
}

QStringList NginxServer::accessLog() const {
    QFile log(m_prefix.filePath(QStringLiteral("access.log")));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    // Empty lines are skipped, so the final newline does not add a line.
    return QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

QStringList NginxServer::accessLog(qsizetype lines) const {
    QStringList log = accessLog();
    // Rereads every 10 ms for up to kReadyWaitMs (5000), at most 500 rereads. If the lines never
    // all appear, what is there is returned.
    for (int waited = 0; log.size() < lines && waited < kReadyWaitMs; waited += 10) {
        QThread::msleep(10);
        log = accessLog();
    }
    return log;
}

void NginxServer::clearAccessLog() const {
    // Truncates in place rather than deleting, since nginx keeps the file open and would go on
    // appending to a deleted file.
    QFile::resize(m_prefix.filePath(QStringLiteral("access.log")), 0);
}

void NginxServer::writeConfig() const {
    const QString prefix = m_prefix.path();
    QString server = QStringLiteral("listen 127.0.0.1:%1%2;\n")
                         .arg(m_port)
                         .arg(m_options.certFile.isEmpty() ? QString()
                              : m_options.http2            ? QStringLiteral(" ssl http2")
                                                           : QStringLiteral(" ssl"));
    if (!m_options.certFile.isEmpty())
        server +=
            QStringLiteral("ssl_certificate %1;\nssl_certificate_key %2;\n").arg(m_options.certFile, m_options.keyFile);
    if (!m_options.limitRate.isEmpty())
        server += QStringLiteral("limit_rate %1;\n").arg(m_options.limitRate);
    // "location / { }" serves files below root; the extra location blocks follow as given.
    server += QStringLiteral("root %1;\nlocation / { }\n%2\n").arg(m_options.root, m_options.locations);

    QString config;
    if (geteuid() == 0)
        config += QStringLiteral("user root;\n"); // workers of root drop to nobody, who cannot read private folders
    // The pid file, logs and temporary paths all lie under the prefix, so each server keeps out of
    // system folders and out of the others' way.
    config +=
        QStringLiteral("worker_processes 1;\npid %1/nginx.pid;\nerror_log %1/error.log;\n"
                       "events { worker_connections 512; }\nhttp {\n"
                       "log_format kaldoria '$request_method $uri \"$http_range\" $status $body_bytes_sent "
                       "$connection \"$http_user_agent\" \"$args\" \"$http_cache_control\" \"$http_pragma\"';\n"
                       "access_log %1/access.log kaldoria;\n"
                       "client_body_temp_path %1/tmp/body;\nproxy_temp_path %1/tmp/proxy;\n"
                       "fastcgi_temp_path %1/tmp/fastcgi;\nuwsgi_temp_path %1/tmp/uwsgi;\nscgi_temp_path %1/tmp/scgi;\n"
                       "default_type application/octet-stream;\nsendfile on;\nkeepalive_requests 10000;\n"
                       "server {\n%2}\n}\n")
            .arg(prefix, server);
    QFile file(m_prefix.filePath(QStringLiteral("nginx.conf")));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(config.toUtf8());
}

bool NginxServer::startOnce() {
    // A fixed port from the options is used on every attempt, so retries then help only if that
    // port comes free.
    m_port = m_options.port != 0 ? m_options.port : unusedLocalPort();
    writeConfig();
    // -p, -e and -c keep nginx off its built-in paths. "daemon off;" keeps it in the foreground as
    // this QProcess's child, so stopProcess can end it.
    return startListening(m_process, QStringLiteral("nginx"),
                          {QStringLiteral("-p"), m_prefix.path(), QStringLiteral("-e"),
                           m_prefix.filePath(QStringLiteral("error.log")), QStringLiteral("-c"),
                           m_prefix.filePath(QStringLiteral("nginx.conf")), QStringLiteral("-g"),
                           QStringLiteral("daemon off;")},
                          m_port, kReadyWaitMs, m_error);
}

bool NginxServer::start() {
    // The configured temporary paths lie under tmp, which is created here first.
    if (!m_prefix.isValid() || !QDir(m_prefix.path()).mkpath(QStringLiteral("tmp"))) {
        m_error = QStringLiteral("no prefix folder");
        return false;
    }
    return startOnAFreePort([this] { return startOnce(); });
}

void NginxServer::stop() {
    stopProcess(m_process);
}

} // namespace kaldoria::testsupport
