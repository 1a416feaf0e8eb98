#pragma once

#include <QByteArray>

namespace kaldoria::unpack {

// What the first bytes of an archive tell before the rest of it is there.
class ArchiveStart {
public:
    // Bytes that hold the signature and the main header of any archive `rar` writes.
    static constexpr qsizetype kBytes = 64;

    // Whether extracting the archive reads it from its start onwards only: a RAR 5 archive whose
    // main header carries no extra area. That area holds the locator of the quick-open record
    // at the archive's end, which the UnRAR library reads as it opens the archive; a RAR 4
    // archive, an encrypted one or a self-extracting one is not judged and counts as read from
    // anywhere.
    static bool readsFromItsStartOnly(const QByteArray& start);
};

} // namespace kaldoria::unpack
