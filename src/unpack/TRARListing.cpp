// TRAR's listing: reads every header of the archive and gathers the archive information and
// the file items from them.
#include "TRAR.h"

#include "DosDateTime.h"
#include "TRARLibraryRecords.h"
#include "UnrarLibrary.h"

namespace kaldoria::unpack {

namespace {

// Maps the library's host number to a display name; any value above 3 reads as "unknown".
QString hostOSText(unsigned hostOS) {
    switch (hostOS) {
    case 0:
        return QStringLiteral("DOS");
    case 1:
        return QStringLiteral("IBM OS/2");
    case 2:
        return QStringLiteral("Windows");
    case 3:
        return QStringLiteral("Unix");
    default:
        return QStringLiteral("unknown");
    }
}

} // namespace

// With fReadMVToEnd the split parts are listed too, which listHeader needs to sum a split file's
// packed size. Each header is recorded and then skipped. A failed skip is reported, and the loop
// condition then ends the loop. An abort from a callback makes the result false, and the archive
// is still closed.
bool TRAR::List() {
    fAbort = false;
    if (!openArchive(fReadMVToEnd ? RAR_OM_LIST_INCSPLIT : RAR_OM_LIST))
        return false;
    bool result = !fAbort;
    int code = 0;
    while (code == 0 && result) {
        code = readHeader();
        if (code == ERAR_END_ARCHIVE)
            break;
        if (code != 0) {
            result = false;
            reportError(code, TRAROperation::roListFiles);
            break;
        }
        listHeader();
        code = skipEntry();
        if (code != 0) {
            result = false;
            reportError(code, TRAROperation::roListFiles);
        }
        if (fAbort)
            result = false;
    }
    closeArchive();
    return result;
}

void TRAR::listHeader() {
    const RARHeaderDataEx& header = records->hdrData;
    TRARArchiveInformation& info = fArchiveInformation;
    const bool splitBefore = (header.Flags & RHDF_SPLITBEFORE) != 0;
    const bool splitAfter = (header.Flags & RHDF_SPLITAFTER) != 0;
    quint64 packedSize = joinSize(header.PackSize, header.PackSizeHigh);
    const quint64 unpackedSize = joinSize(header.UnpSize, header.UnpSizeHigh);

    // With the split parts listed, a file split over volumes counts once, at its last part,
    // with the packed size of all its parts.
    if (fReadMVToEnd && splitAfter) {
        // For example, parts of 100, 200 and 50 bytes: the first sets 100, the middle part (split
        // on both sides) makes 300, and the last part below adds 50 and reports 350.
        fPackedSizeMVVolume = splitBefore ? fPackedSizeMVVolume + packedSize : packedSize;
        return;
    }
    if (fReadMVToEnd && splitBefore) {
        fPackedSizeMVVolume += packedSize;
        packedSize = fPackedSizeMVVolume;
    }

    // UnpVer holds major*10+minor, so 29 gives 2.9; the archive keeps the highest version seen
    // over all entries.
    const unsigned major = header.UnpVer / 10;
    const unsigned minor = header.UnpVer % 10;
    if (major * 10 + minor > info.fArchiverMajorVersion * 10 + info.fArchiverMinorVersion) {
        info.fArchiverMajorVersion = major;
        info.fArchiverMinorVersion = minor;
    }
    if (header.Flags & RHDF_ENCRYPTED)
        info.fEncryption = true;
    if (header.Flags & RHDF_SOLID)
        info.fSolid = true;
    // Each header overwrites this, so the archive shows the last entry's host.
    info.fHostOS = hostOSText(header.HostOS);
    if (!isFolderEntry(header)) {
        ++info.fTotalFiles;
        // The library reports the dictionary in KiB; older ones only as bits 5 to 7 of the flags.
        const unsigned windowBits = (header.Flags >> 5) & 7;
        // For example, a DictSize of 4096 KiB gives 4194304 bytes, and flag bits of 2 give 65536
        // << 2 = 262144. Flag bits of 7 with no DictSize leave the earlier value in place.
        if (header.DictSize != 0)
            info.fDictionarySize = static_cast<qint64>(header.DictSize) * 1024;
        else if (windowBits < 7)
            info.fDictionarySize = qint64(65536) << windowBits;
    }
    // Sizes are summed for every entry, folders included, while fTotalFiles counts only files.
    info.fCompressedSize += static_cast<qint64>(packedSize);
    info.fUnCompressedSize += static_cast<qint64>(unpackedSize);
    if (header.Flags & (RHDF_SPLITBEFORE | RHDF_SPLITAFTER))
        info.fMultiVolume = true;
    if (header.CmtSize != 0)
        info.fFileComment = true;

    // The totals above are gathered even when nobody listens.
    if (!OnListFile)
        return;
    TRARFileItem item;
    item.FileName = QByteArray(header.FileName);
    item.FileNameW = QString::fromWCharArray(header.FileNameW);
    item.CompressedSize = packedSize;
    item.UnCompressedSize = unpackedSize;
    item.HostOS = hostOSText(header.HostOS);
    // The CRC is written in hexadecimal without padding, so 0x0000ABCD reads "abcd".
    item.CRC32 = QString::number(header.FileCRC, 16);
    item.Attributes = header.FileAttr;
    item.Time = DosDateTime::toDayCount(header.FileTime);
    item.CompressionStrength = header.Method;
    item.ArchiverVersion = header.UnpVer;
    item.Encrypted = (header.Flags & RHDF_ENCRYPTED) != 0;
    OnListFile(*this, item);
}

} // namespace kaldoria::unpack
