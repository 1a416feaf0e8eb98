#include "update/install/patch/ChunkProbeRecord.h"

#include "platform/PlantedLinks.h"

#include <QFile>
#include <QSaveFile>

namespace kaldoria::update {

namespace {
// A record is two short lines; anything longer is not one.
constexpr qint64 kMaxRecordSize = 64 * 1024;
} // namespace

ChunkProbeRecord::ChunkProbeRecord(QString path, QString server, QByteArray listMd5)
    : m_path(std::move(path)), m_server(std::move(server)), m_listMd5(std::move(listMd5)) {}

QByteArray ChunkProbeRecord::text() const {
    return m_server.toUtf8() + '\n' + m_listMd5.toHex() + '\n';
}

bool ChunkProbeRecord::saysChunkless() const {
    if (m_path.isEmpty() || m_listMd5.isEmpty())
        return false;
    QFile file(m_path);
    return file.open(QIODevice::ReadOnly) && file.read(kMaxRecordSize) == text();
}

void ChunkProbeRecord::rememberChunkless() const {
    if (m_path.isEmpty() || m_listMd5.isEmpty())
        return;
    // QSaveFile writes through a symbolic link; a link planted at the record's name goes first.
    platform::PlantedLinks::removeLink(m_path);
    QSaveFile file(m_path);
    if (file.open(QIODevice::WriteOnly) && file.write(text()) >= 0)
        file.commit();
}

} // namespace kaldoria::update
