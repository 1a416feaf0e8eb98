#pragma once

#include <QtGlobal>

namespace kaldoria::unpack {

// The most bytes the RAR archive of one file of `fileSize` bytes may take, for refusing a
// download that is longer. RAR never stores a file larger than it is: incompressible data is
// stored, and the archive adds its headers. Measured with rar 7.01 (`rar a -ep`, -m0 to -m5,
// random data): 71 bytes over an empty file, 140 over 5,000 bytes, 160 over 10 MB and 50 MB;
// a name of 200 characters adds about 400 (it is stored twice), BLAKE2 digests and exact
// times (-htb -ts) under 100 more. The share of a 64th and the fixed 16 KiB leave room for
// names up to RAR's 2,048 bytes and for headers of other writers; only a recovery record
// (-rr, a few percent of the file), which the publishing tool does not add, can pass it.
constexpr qint64 largestArchiveOf(qint64 fileSize) {
    return fileSize + fileSize / 64 + qint64(16) * 1024;
}

} // namespace kaldoria::unpack
