#pragma once

#include "update/install/task/InstallTask.h"
#include "update/run/RunContext.h"

#include "filelist/TFileItem.h"
#include "trust/ManifestData.h"

#include <QHash>

#include <optional>

namespace kaldoria::update {

// Readies one client file for its update, on the user-interface thread, before its packed
// form is fetched: refuses a name outside the client folder, a file that the accepted signed
// manifest does not name, and a second self-replacement,
// replaces a linked folder in the way by a real one, and makes the file's folder. A local copy
// stays in place until the new one replaces it, so a failed update never takes a file away;
// one spelled in another case than the list names it gives way to the new file in the rename
// that puts it in place. The launcher's own program file is copied to ".bak" first, which marks
// the self-update.
class TSingleFileUpdate {
public:
    // `signedFiles`: the files of the accepted signed manifest by name key; nothing for
    // unsigned updates.
    TSingleFileUpdate(const RunContext& run, const std::optional<QHash<QString, trust::ManifestFile>>& signedFiles)
        : m_run(run), m_in(run.inputs), m_signedFiles(signedFiles) {}

    struct Prepared {
        std::optional<InstallTask> task{};
        QString refusal{}; // why the file is not updated, when there is no task
    };
    Prepared prepare(const filelist::TFileRecord& record);

    // After the file's update ended without it: the packed file goes unless a control file
    // beside it keeps it for a later run to take up, and for the program file its ".bak" copy
    // goes, so that no restart happens.
    void abandon(const InstallTask& task);

    // The download address of a list name below `urlMain`: the name without its leading
    // character, plus ".kdz", every "\" turned into "/" and each path segment
    // percent-encoded, then the list's digest of the archive as a query ("?md5=<hex>", none
    // when the list gives no digest; see contentQuery).
    static QString packedAddress(const QString& urlMain, const QString& name, const QString& archiveMd5);

    // "?md5=<lower-case hex>" for a file of the server folder whose content has the MD5
    // `md5`; empty for no digest. Static servers ignore a query on a file, while caches on the
    // way keep one copy per address: a file asked for under the digest a list names is never
    // answered with a copy kept for an earlier list.
    static QString contentQuery(const QString& md5);

private:
    const RunContext& m_run;
    const UpdateInputs& m_in;
    const std::optional<QHash<QString, trust::ManifestFile>>& m_signedFiles;
};

} // namespace kaldoria::update
