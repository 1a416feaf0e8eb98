#pragma once

#include "ArchiveJob.h"

#include <QString>

#include <functional>
#include <vector>

namespace kaldoria::pack {

// Runs the archive jobs of a publication on every core, each rar process in its own worker,
// the largest files first so that no large file is left alone at the end. After the first
// failure no further job starts.
class ArchiveBatch {
public:
    // Called on the calling thread about four times a second while the jobs run, with the
    // files and the bytes of client files done so far.
    using Progress = std::function<void(int files, qint64 bytes)>;

    // The outcome of each of `jobs`, in their order.
    static std::vector<ArchiveJob::Outcome> run(const std::vector<ArchiveJob>& jobs, const QString& rarProgram,
                                                const Progress& progress);
};

} // namespace kaldoria::pack
