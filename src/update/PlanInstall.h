#pragma once

#include "update/checks/FilePlan.h"
#include "update/install/InstallRun.h"
#include "update/manifest/Manifest.h"
#include "update/previous/PreviousList.h"
#include "update/run/RunContext.h"

#include <functional>

namespace kaldoria::update {

// Installs what a check planned and acts on the outcome: each installed file is recorded in
// the previous list; the launcher's own program file goes first and alone, and once it is
// replaced the new program takes over; the status line and the total bar say how it ended.
class PlanInstall {
public:
    // `takeOver` saves what must survive the restart and starts the new program file: this
    // process then ends, or it returns when the new program could not be started.
    PlanInstall(const RunContext& run, const Manifest& manifest, PreviousList& previous,
                std::function<void()> takeOver);

    // The update that follows every fetch of the list: the required and missing files.
    // Leftovers of earlier runs that this plan does not need go first.
    void required(const FilePlan& plan);
    // The update of the full check; afterwards the previous list names listed files only.
    // False when the launcher closes meanwhile.
    bool all(const FilePlan& plan);

private:
    // Installs `records`, the program file first; false when the run was cancelled or the new
    // program took over.
    bool install(std::vector<filelist::TFileRecord> records);
    // Installs `records` and records the installed files in the previous list.
    InstallRun::Outcome installAndRecord(const std::vector<filelist::TFileRecord>& records);
    void showTotal(int percent);
    void finish(startup::TextEntry statusEntry);

    const RunContext& m_run;
    const Manifest& m_manifest;
    PreviousList& m_previous;
    std::function<void()> m_takeOver;
};

} // namespace kaldoria::update
