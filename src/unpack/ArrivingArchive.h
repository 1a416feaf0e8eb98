#pragma once

#include <QtGlobal>

namespace kaldoria::unpack {

// How far an archive must have arrived beyond where the UnRAR library reads it before the
// library reads on: it reads up to 4 MiB at a time, and may read again before it writes.
constexpr qint64 kArrivalLookAhead = qint64(16) * 1024 * 1024;

// An archive that is extracted while its bytes are still arriving. Its waits run on the
// extracting thread.
class ArrivingArchive {
public:
    virtual ~ArrivingArchive() = default;
    // Waits until the archive's first `bytes` bytes are in place, or all of it when it is
    // shorter; false when they will not come: the fetch failed or was stopped, or it started
    // again from nothing, which makes void whatever was read before.
    virtual bool waitFor(qint64 bytes) = 0;
    // Waits until the whole archive is in place and was checked; true when it is the archive
    // that was asked for and nothing read from it was void.
    virtual bool arrivedWhole() = 0;
};

} // namespace kaldoria::unpack
