#pragma once

#include "filelist/TFileRecord.h"

#include <QString>

#include <optional>

namespace kaldoria::pack {

// One client file on its way into the server folder. Its archive is reused when the folder's
// current list describes the file as it is now (size and MD5) and the archive in the folder
// still has the MD5 that list records: the archive then stays as it is, bytes and time.
// Otherwise the file is packed with rar into a new archive beside the archive's place, under
// the staging name, for the publication to rename into place.
struct ArchiveJob {
    QString name;                                // the list name, "\data\x.dat"
    QString file;                                // the client file
    QString archive;                             // its archive's place in the server folder
    std::optional<filelist::TFileRecord> listed; // its entry in the folder's current list

    struct Outcome {
        filelist::TFileRecord record; // the new list entry
        QString staged;               // the new archive, or empty when the archive is reused
        qint64 packedSize = 0;
        QString error; // why the file could not be published, or empty
    };

    // Does the work; `rarProgram` packs. Safe to run on any thread: touches only its own files.
    Outcome run(const QString& rarProgram) const;
};

} // namespace kaldoria::pack
