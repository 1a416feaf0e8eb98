/*
 * Sets up a TMHThreads hasher on the run's cancel token and measures the list's files in the game
 * folder with the configured thread count. Its per-file callback shows the file's name and
 * advances the step progress by counting callbacks against the list's size; ModeIsHaveHash is set
 * only at level 2.
 */
#include "update/checks/FileHasher.h"

#include "filelist/TMHThreads.h"

namespace kaldoria::update {

std::unique_ptr<filelist::TFileList> FileHasher::measure(const RunContext& run, const filelist::TFileList& files,
                                                         bool filesHoldListedSizes) {
    filelist::TMHThreads hasher(run.cancel);
    int done = 0;
    const int count = files.Count();
    hasher.OnThreadFileProceed = [&run, &done, count](filelist::TMHThreads*, const QString& filename, const QString&,
                                                      qint64, filelist::TDateTime) {
        // One file hashed: its name in the status line, one step further.
        run.view.setStatusText(run.text(startup::TextEntry::CheckedPrefix) + filename);
        run.view.setStepProgress(++done, count);
    };
    hasher.ModeIsHaveHash = run.inputs.check.checkLevel == 2;
    hasher.SkipHashOfOtherSize = filesHoldListedSizes;
    return hasher.CalculateHash(run.inputs.mainPath, files, run.inputs.check.hashThreadCount);
}

} // namespace kaldoria::update
