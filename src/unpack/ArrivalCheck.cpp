#include "ArrivalCheck.h"

#include "ArchiveStart.h"

#include <platform/OpenFilePosition.h>

#include <QFile>

namespace kaldoria::unpack {

ArrivalCheck::ArrivalCheck(TRARFileCheck& fileCheck, ArrivingArchive& archive, QString archivePath, qint64 lookAhead)
    : m_fileCheck(fileCheck), m_archive(archive), m_archivePath(std::move(archivePath)), m_lookAhead(lookAhead) {}

QString ArrivalCheck::awaitStart() {
    if (!m_archive.waitFor(m_lookAhead))
        return QStringLiteral("the packed file stopped arriving");
    QFile archive(m_archivePath);
    if (!archive.open(QIODevice::ReadOnly))
        return QStringLiteral("the packed file cannot be read: ") + archive.errorString();
    if (!ArchiveStart::readsFromItsStartOnly(archive.read(ArchiveStart::kBytes)))
        return QStringLiteral("the packed file is read from its end as well, so it is extracted once it is whole");
    return {};
}

void ArrivalCheck::begin() {
    m_written = 0;
    m_fileCheck.begin();
}

bool ArrivalCheck::data(const char* bytes, std::size_t size) {
    if (!m_fileCheck.data(bytes, size))
        return false;
    m_written += qint64(size);
    // Where the system does not tell how far the library read, the written bytes bound it:
    // packed data is at most a little longer than what it unpacks to.
    const qint64 read = platform::readPositionOf(m_archivePath).value_or(m_written + m_written / 32);
    return m_archive.waitFor(read + m_lookAhead);
}

QString ArrivalCheck::refusal() {
    if (QString refusal = m_fileCheck.refusal(); !refusal.isEmpty())
        return refusal;
    if (!m_archive.arrivedWhole())
        return QStringLiteral("the packed file did not arrive as it was asked for");
    return {};
}

} // namespace kaldoria::unpack
