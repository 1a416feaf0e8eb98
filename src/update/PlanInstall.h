#pragma once

#include "update/checks/FilePlan.h"
#include "update/install/InstallRun.h"
#include "update/manifest/Manifest.h"
#include "update/previous/PreviousList.h"
#include "update/run/RunContext.h"

#include <functional>
#include <optional>
#include <vector>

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

    using Failures = std::vector<InstallRun::FailedFile>;

    // The update that follows every fetch of the list: the required, missing and changed
    // files; leftovers of earlier runs that this plan does not need go first. The failures a
    // change of the server's files may explain come back unreported, so that the workflow may
    // look at the list again first; nothing when the run was cancelled or the new program took
    // over.
    std::optional<Failures> required(const FilePlan& plan);
    // Ends the update at the start: reports `failures`, keeps the previous list, and says how it
    // ended: `updated` when some file was planned, otherwise that nothing was to update.
    void finishRequired(bool updated, const Failures& failures);
    // The update of the full check; afterwards the previous list names listed files only.
    // False when the launcher closes meanwhile.
    bool all(const FilePlan& plan);

private:
    // Installs `records`, the program file first; nothing when the run was cancelled or the new
    // program took over.
    std::optional<Failures> install(std::vector<filelist::TFileRecord> records);
    void reportFailures(const Failures& failures);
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
