#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QtGlobal>

namespace kaldoria::update {

// The bytes of the file in download and how fast they arrive, as the terminal and the window
// show them: "3.1 MiB / 12.0 MiB  1.2 MiB/s". The rate is measured over about a second, and
// starts again with each new file.
class TransferRate {
public:
    TransferRate();

    // The file in download has `received` of `length` bytes.
    void update(qint64 received, qint64 length);

    qint64 received() const { return m_received; }
    qint64 length() const { return m_length; }
    double bytesPerSecond() const { return m_rate; }

    // The line for the present state; empty while no length is known.
    QString text() const;
    static QString text(qint64 received, qint64 length, double bytesPerSecond);

private:
    qint64 m_received = 0;
    qint64 m_length = 0;
    qint64 m_rateBytes = 0;
    double m_rate = 0;
    QElapsedTimer m_clock;
};

} // namespace kaldoria::update
