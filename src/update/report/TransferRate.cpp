/*
 * Tracks the received bytes and length of the current download, along with a rate measured over
 * windows of at least a second. The rate restarts when the received count drops or the length
 * changes. text formats all three through byteSizeText.
 */
#include "update/report/TransferRate.h"

#include "update/report/ByteSizeText.h"

namespace kaldoria::update {

namespace {
constexpr qint64 kRateWindowMs = 1000;
} // namespace

TransferRate::TransferRate() {
    m_clock.start();
}

void TransferRate::update(qint64 received, qint64 length) {
    // A lower count or another length marks a new file, and its bytes so far become the base of
    // the new window.
    if (received < m_received || length != m_length) {
        // A new file: the rate starts again.
        m_rateBytes = received;
        m_rate = 0;
        m_clock.restart();
    }
    m_received = received;
    m_length = length;
    const qint64 elapsed = m_clock.elapsed();
    if (elapsed >= kRateWindowMs) {
        // For example, 2,097,152 bytes more after 1250 ms gives 1,677,721.6 B/s, which is shown as
        // "1.6 MiB/s".
        m_rate = static_cast<double>(received - m_rateBytes) * 1000.0 / static_cast<double>(elapsed);
        m_rateBytes = received;
        m_clock.restart();
    }
}

QString TransferRate::text() const {
    return text(m_received, m_length, m_rate);
}

QString TransferRate::text(qint64 received, qint64 length, double bytesPerSecond) {
    // A length of -1 (unknown) or 0 gives empty text.
    if (length <= 0)
        return QString();
    return byteSizeText(double(received)) + QLatin1String(" / ") + byteSizeText(double(length)) + QLatin1String("  ") +
           byteSizeText(bytesPerSecond) + QLatin1String("/s");
}

} // namespace kaldoria::update
