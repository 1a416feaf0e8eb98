#pragma once

#include <QByteArray>
#include <QString>

namespace kaldoria::update {

// Remembers in the work folder that an update server answered "not found" for the chunk index
// the launcher asked for first, together with the list it served then, so that later runs
// against the same server and list fetch files whole without asking again (a request, a round
// trip and a 404 in the server's log on every run that fetches anything). A new list, which a
// publication with chunks brings, or another server is asked again. A default record remembers
// nothing.
class ChunkProbeRecord {
public:
    ChunkProbeRecord() = default;
    ChunkProbeRecord(QString path, QString server, QByteArray listMd5);

    static QString fileName() { return QStringLiteral("ChunklessServer.txt"); }

    // The record names this server and list.
    bool saysChunkless() const;
    // Writes this server and list over the record (to a temporary file renamed into place); a
    // record that cannot be written costs the next run one request.
    void rememberChunkless() const;

private:
    QByteArray text() const;

    QString m_path;
    QString m_server;
    QByteArray m_listMd5;
};

} // namespace kaldoria::update
