#pragma once

// The UnRAR library's records of the open archive and of the entry whose header was last read,
// and what the parts of TRAR read from them. Used only inside this folder: kept out of TRAR.h
// because dll.hpp brings Windows macros.
#include "TRAR.h"
#include "UnrarLibrary.h"

#include <QByteArray>

#include <string>

namespace kaldoria::unpack {

struct TRARLibraryRecords {
    RAROpenArchiveDataEx ArchiveData{};
    RARHeaderDataEx hdrData{};
    QByteArray archiveName;
    std::wstring archiveNameW;
};

// Entry point the library calls back into; the user data is the TRAR object.
struct TRARCallback {
    static int call(unsigned message, long userData, long p1, long p2) {
        return reinterpret_cast<TRAR*>(userData)->onLibraryMessage(message, p1, p2);
    }
};

// A size the library hands over as two 32-bit halves.
inline quint64 joinSize(unsigned low, unsigned high) {
    return (static_cast<quint64>(high) << 32) | low;
}

inline bool isFolderEntry(const RARHeaderDataEx& header) {
    return (header.Flags & RHDF_DIRECTORY) != 0 || header.FileAttr == 16;
}

} // namespace kaldoria::unpack
