#pragma once

#include "update/manifest/UpdateListSections.h"

#include "filelist/TFileList.h"
#include "trust/ManifestData.h"

#include <QHash>
#include <QString>

#include <memory>
#include <optional>

namespace kaldoria::update {

// The server's list as one run takes it, read once when it is fetched: its file entries
// (name, digests, size, date), its sections (required names, names to delete, refused
// names), and for a signed update the signed record of every file.
struct Manifest {
    // The listed files, parsed from the list's file lines.
    std::unique_ptr<filelist::TFileList> files;
    UpdateListSections sections;
    // The MD5 of the list as fetched, which tells one publication from another.
    QByteArray listMd5;
    // The files of the accepted signed manifest by name key; nothing for unsigned updates.
    std::optional<QHash<QString, trust::ManifestFile>> signedFiles;
};

} // namespace kaldoria::update
