#pragma once

#include "update/install/InstallPipeline.h"
#include "update/install/TSingleFileUpdate.h"
#include "update/run/RunContext.h"

#include <QObject>

#include <optional>
#include <vector>

namespace kaldoria::update {

// Brings many client files to the server's records at once, on the user-interface thread's
// side of the install pipeline: readies each file, starts the pipeline, and follows its
// events. Everything the player and the work folder see follows the records' order, however
// the files finish: the status names the oldest unfinished file ("Downloading" or
// "Unpacking"), the one-file bar shows its bytes, and files are counted as installed, or as
// failed in the run's report, in order. The total bar counts the bytes of all files, each
// weighted by the size the list gives it, or by the bytes of the chunks it lacks when it is
// patched from chunks. The pipeline works on its own threads, so a
// window or a message that holds the user-interface thread does not hold the downloads.
class InstallRun {
public:
    // `signedFiles`: the files of the accepted signed manifest by name key; nothing for
    // unsigned updates. `listMd5` tells the list this run installs from apart from other
    // publications.
    InstallRun(const RunContext& run, const std::optional<QHash<QString, trust::ManifestFile>>& signedFiles,
               QByteArray listMd5);

    struct FailedFile {
        filelist::TFileRecord record;
        QString reason;
    };

    struct Outcome {
        // Every file was installed or failed; false when the run's cancel token was cancelled
        // meanwhile (the pipeline has then stopped, and no unfinished file is recorded or has
        // a packed file left).
        bool finished = false;
        // The launcher's own program file was replaced: the new program is to take over.
        bool ownFileReplaced = false;
        // The records of the files put in place, in order; also when the run was cancelled.
        std::vector<filelist::TFileRecord> installed{};
        // The files that failed in a way a change of the server's files may explain, in order:
        // not reported yet, so that the caller may first look whether the list changed.
        std::vector<FailedFile> mayBeStale{};
    };

    // Returns when every file has been installed or has failed, or the run was cancelled.
    Outcome install(const std::vector<filelist::TFileRecord>& records);

private:
    struct FileState {
        qint64 weight = 1;
        qint64 received = 0;
        qint64 length = -1;
        bool unpacking = false;
        bool done = false;
        std::optional<InstallTask> task;
        std::optional<InstallResult> result;
    };

    // With mirrors taking part: what each server delivered, and how fast.
    void logServers();
    void bytesArrived(int index, qint64 received, qint64 length);
    // The file's download comes to `bytesToFetch` bytes: its weight in the total from now on.
    void planned(int index, qint64 bytesToFetch);
    void unpackingStarted(int index);
    void fileDone(const InstallResult& result);
    // Reports every finished file at the front of the order, then shows the front.
    void reportInOrder();
    void report(FileState& file, const filelist::TFileRecord& record);
    void showFront();
    void showTotal();
    // The bytes `file` counts as done in the total bar.
    static qint64 doneWeight(const FileState& file);
    // Applies `change` to `file` and keeps the total bar's sums in step, so that showing the
    // total costs the same for ten files as for a hundred thousand.
    template <typename Change> void changeFile(FileState& file, Change change) {
        m_allWeight -= file.weight;
        m_doneWeight -= doneWeight(file);
        change(file);
        m_allWeight += file.weight;
        m_doneWeight += doneWeight(file);
    }

    const RunContext& m_run;
    TSingleFileUpdate m_updater;
    const QByteArray m_listMd5;
    std::vector<filelist::TFileRecord> m_records;
    std::vector<FileState> m_files;
    size_t m_front = 0; // files before it are reported
    Outcome m_outcome;
    QString m_status;
    int m_totalPercent = -1;
    qint64 m_allWeight = 0;
    qint64 m_doneWeight = 0;
    bool m_active = false;
    // Receives the pipeline's events on the user-interface thread; declared before the
    // pipeline, so that the pipeline has stopped before it goes.
    QObject m_context;
    std::optional<InstallPipeline> m_pipeline;
};

} // namespace kaldoria::update
