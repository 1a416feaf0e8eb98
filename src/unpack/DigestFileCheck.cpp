#include "DigestFileCheck.h"

namespace kaldoria::unpack {

DigestFileCheck::DigestFileCheck(QString md5, std::optional<trust::Sha256Digest> sha256)
    : m_md5(std::move(md5)), m_sha256(sha256) {}

void DigestFileCheck::begin() {
    m_md5Hash.reset();
    m_sha256Hash = trust::Sha256();
}

bool DigestFileCheck::data(const char* bytes, std::size_t size) {
    if (!m_md5.isEmpty())
        m_md5Hash.addData(QByteArrayView(bytes, qsizetype(size)));
    if (m_sha256)
        m_sha256Hash.add(bytes, size);
    return true;
}

QString DigestFileCheck::refusal() {
    if (!m_md5.isEmpty()) {
        const QString found = QString::fromLatin1(m_md5Hash.result().toHex().toUpper());
        if (found.compare(m_md5, Qt::CaseInsensitive) != 0)
            return QStringLiteral("MD5 mismatch: %1 was expected, the extracted file has %2").arg(m_md5, found);
    }
    if (m_sha256) {
        const trust::Sha256Digest found = m_sha256Hash.finish();
        if (found != *m_sha256)
            return QStringLiteral("SHA-256 mismatch: %1 was expected, the extracted file has %2")
                .arg(trust::toHex(*m_sha256), trust::toHex(found));
    }
    return {};
}

} // namespace kaldoria::unpack
