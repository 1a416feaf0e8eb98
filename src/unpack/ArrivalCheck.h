#pragma once

#include "ArrivingArchive.h"
#include "TRAR.h"

namespace kaldoria::unpack {

// Keeps an extraction behind the bytes of its archive that have arrived, and lets its file be
// put in place only once the whole archive arrived as it was asked for. Wraps the check of the
// file's own digests, which judges the file first.
//
// The UnRAR library reads an archive by name, a few MiB at a time, and reports the bytes it
// wrote: at each report the check finds how far the library has read the archive and waits
// until the archive holds `lookAhead` bytes more than that, enough for every read before the
// next report. Should a read still run past what arrived, the file's own checksums fail and the
// file is not put in place.
class ArrivalCheck final : public TRARFileCheck {
public:
    ArrivalCheck(TRARFileCheck& fileCheck, ArrivingArchive& archive, QString archivePath, qint64 lookAhead);

    // Waits for the bytes the library reads before it writes anything, and looks at the
    // archive's start; why the archive cannot be extracted while it arrives, empty when it can.
    QString awaitStart();

    void begin() override;
    bool data(const char* bytes, std::size_t size) override;
    QString refusal() override;

private:
    TRARFileCheck& m_fileCheck;
    ArrivingArchive& m_archive;
    const QString m_archivePath;
    const qint64 m_lookAhead;
    qint64 m_written = 0;
};

} // namespace kaldoria::unpack
