#pragma once

#include "ArrivingArchive.h"

#include "platform/DiskShortage.h"
#include "trust/Sha256.h"

#include <QString>

#include <optional>

namespace kaldoria::unpack {

// The two packings an update server uses for its ".kdz" files: the packed file list (a bzip2
// stream whose first five bytes were replaced) and a client file (a RAR archive holding it).

// Outcome of UnpackPackedFile.
struct UnpackResult {
    enum class Status {
        Unpacked,
        PackedFileMissing, // nothing happened; the target was not touched
        Failed,            // the target was not touched either; `error` says why
    };
    Status status = Status::Unpacked;
    QString error;
    // The list did not fit on the disk.
    std::optional<platform::DiskShortage> diskShortage{};
};

// The largest file list UnpackPackedFile writes. Real lists are a few MiB at most; the cap
// keeps a hostile packed list (a bzip2 bomb) from filling the disk.
constexpr qint64 kPackedListLimit = qint64(64) * 1024 * 1024;
// The largest packed list worth fetching: a bzip2 stream is at most 1% and 600 bytes longer
// than what it holds (bzip2's documented worst case), so a longer one cannot unpack within
// kPackedListLimit.
constexpr qint64 kLargestPackedList = kPackedListLimit + kPackedListLimit / 100 + 600;

// Restores the bzip2 header of the packed list in place ("BZh91"; the packed file keeps it)
// and decompresses it into `targetFileName`. The list is written to a temporary file beside the
// target and renamed over it only when the whole stream decompressed, so a damaged packed list
// leaves an existing target as it was.
UnpackResult UnpackPackedFile(const QString& packedFileName, const QString& targetFileName);

// Outcome of ExtractListedFile: whether the file was extracted, and why not.
struct ExtractOutcome {
    bool extracted = false;
    QString reason; // why not, for the log; empty when extracted
    // Writing failed and the target's file system has less free than the archive's unpacked
    // size.
    std::optional<platform::DiskShortage> diskShortage{};
};

// The one client file an archive brings, where it goes, and what it must be before it
// replaces anything.
struct ListedFile {
    // The list's name of the file ("\" or "/" between folders, usually a leading "\"). Its
    // entry is the first one stored under the name's last component or under the whole name,
    // in any letter case: publishers store the bare name, which is what `rar a -ep` writes.
    QString name;
    QString target; // the file written
    // The file under another spelling that the new one takes the place of; empty for none.
    QString former{};
    // The most bytes the archive may write: a larger entry is refused.
    std::optional<qint64> sizeLimit{};
    QString md5{}; // the digest string the file must have; empty for none
    std::optional<trust::Sha256Digest> sha256{};
    // The archive is still arriving: extraction reads only what arrived, and the file is put in
    // place only once the whole archive arrived as it was asked for. Not owned; nullptr when the
    // archive is whole.
    ArrivingArchive* arriving = nullptr;
    // How far the arriving archive must be there beyond where the library reads it.
    qint64 lookAhead = kArrivalLookAhead;
};

// Extracts the listed file of the RAR archive, and nothing else, to `file.target`: other
// entries are skipped and logged. The file is written under a temporary name in the target's
// folder, checked against the expected digests as the library writes it, flushed, and renamed
// into place only when it is whole and matches; otherwise the temporary file is removed and
// the old file stays. A refused entry (a hostile name, a link, one larger than the bound, one
// with other bytes) ends the extraction there, so no later entry replaces anything. Uses one
// RAR object shared by the whole program, so calls must come from one thread; an archive still
// arriving has a RAR object of its own, so one such call may run beside them. Silent towards
// the user; refused and skipped entries are logged.
ExtractOutcome ExtractListedFile(const QString& archiveFileName, const ListedFile& file);

} // namespace kaldoria::unpack
