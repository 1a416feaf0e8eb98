#pragma once

#include "update/checks/FilePlan.h"
#include "update/manifest/Manifest.h"
#include "update/previous/PreviousList.h"
#include "update/run/RunContext.h"

#include "filelist/TFileList.h"

#include <QSet>

#include <memory>
#include <vector>

namespace kaldoria::update {

// The check that follows every fetch of the server's list: it deletes the files the list
// names for deletion, finds the missing and the required files, and compares them at the
// run's check level; those that differ are its plan. So are the files this launcher installed
// whose list entry changed since (the operator published a new version of them), without
// measuring them. Every other listed file is left for the full check.
class TRequiredFilesCheck {
public:
    TRequiredFilesCheck(const RunContext& run, const Manifest& manifest, PreviousList& previous);

    struct Found {
        FilePlan plan;
        // The listed files this check did not look at, with the list's records.
        std::unique_ptr<filelist::TFileList> unchecked;
    };
    // Returns early with what it has when the launcher closes.
    Found CheckingRequiredFiles();

private:
    void readList(const QString& listPath);
    // Drops the previous list's record of the launcher when its program file is another.
    void forgetOwnRecordUnlessInPlace();
    // The launcher's program file is the one `recorded` describes.
    bool ownProgramMatches(const filelist::TFileRecord& recorded) const;
    // The listed files recorded in the previous list with another entry, that are not among
    // the required ones.
    void findChangedSinceInstalled();
    void compare();
    void resetOneFileControls();

    const RunContext& m_run;
    const Manifest& m_manifest;
    PreviousList& m_previous;
    // The files to look at: first by name, then with what was measured of them.
    std::unique_ptr<filelist::TFileList> m_required;
    // Keys of the listed files that are missing from the client folder: never current,
    // whatever an earlier run recorded.
    QSet<QString> m_missing;
    // The list's records of the installed files whose entry changed since.
    std::vector<filelist::TFileRecord> m_changed;
    // Required names the list gives no entry for.
    QStringList m_unlisted;
};

} // namespace kaldoria::update
