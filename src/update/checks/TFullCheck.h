#pragma once

#include "update/checks/ClientFolderIndex.h"
#include "update/checks/FilePlan.h"
#include "update/manifest/Manifest.h"
#include "update/previous/PreviousList.h"
#include "update/run/RunContext.h"

#include "filelist/TFileList.h"

#include <memory>
#include <optional>

namespace kaldoria::update {

// The full check the user starts by hand: every listed file that the required-files check
// did not look at is compared at the run's check level; those that differ are its plan.
class TFullCheck {
public:
    // `unchecked`: the files the required-files check left; they are narrowed to those that
    // may differ, and carry what was measured of them afterwards.
    TFullCheck(const RunContext& run, const Manifest& manifest, PreviousList& previous,
               std::unique_ptr<filelist::TFileList>& unchecked)
        : m_run(run), m_manifest(manifest), m_previous(previous), m_unchecked(unchecked) {}

    // Nothing when there is nothing to check or the launcher closes meanwhile.
    std::optional<FilePlan> CheckingAllFiles();

private:
    // Takes stock of the client folder, then measures the candidates (levels 1 and 2) or
    // drops those that the previous list shows current (level 0).
    void narrowCandidates();
    // True when the file of `entry` is current; records it in the previous list and gives it
    // the list's date as the check level asks.
    bool isCurrent(const filelist::TFileRecord& entry, const filelist::TFileRecord& listed);

    const RunContext& m_run;
    const Manifest& m_manifest;
    PreviousList& m_previous;
    std::unique_ptr<filelist::TFileList>& m_unchecked;
    // The client folder's files when the check started: a file missing then is never current.
    std::optional<ClientFolderIndex> m_present;
};

} // namespace kaldoria::update
