/*
 * Runs the hand-started full check over the files the required-files check left. CheckingAllFiles
 * disables the check-all action, narrows the candidates, then compares each remaining entry with
 * the list's record and collects those that are not current. narrowCandidates snapshots the client
 * folder into m_present first, which isCurrent reads, so no comparison may run before it.
 */
#include "update/checks/TFullCheck.h"

#include "update/checks/FileComparer.h"
#include "update/checks/FileHasher.h"

namespace kaldoria::update {

using filelist::TFileItem;
using filelist::TFileRecord;

std::optional<FilePlan> TFullCheck::CheckingAllFiles() {
    if (m_unchecked->Count() == 0)
        return std::nullopt;
    m_run.view.setCheckAllEnabled(false);
    m_run.view.setStepProgress(0, m_unchecked->Count());
    narrowCandidates();
    if (m_run.cancel.isCancelled())
        return std::nullopt;

    FilePlan plan;
    for (int i = 0; i < m_unchecked->Count(); ++i) {
        const TFileItem* entry = m_unchecked->GetItemByID(i);
        const TFileItem* listed = m_manifest.files->GetItemByName(entry->Content.Name);
        // A name the list no longer holds is skipped. At level 0 every remaining entry fails again
        // here, because narrowing already removed those found current.
        if (listed && !isCurrent(entry->Content, listed->Content))
            plan.fetch.push_back(listed->Content);
    }
    return plan;
}

void TFullCheck::narrowCandidates() {
    m_present.emplace(m_run.inputs.mainPath);
    if (m_run.inputs.check.checkLevel != 0) {
        std::unique_ptr<filelist::TFileList> measured = FileHasher::measure(m_run, *m_unchecked, true);
        // Null means the run was cancelled: the unchecked list is kept, and CheckingAllFiles
        // returns nothing after its cancel test.
        if (measured)
            m_unchecked = std::move(measured);
        return;
    }

    for (int a = 0; a < m_previous.count(); ++a) {
        const QString& name = m_previous.at(a).Name;
        const int id = m_unchecked->GetId(name);
        const TFileItem* listed = m_manifest.files->GetItemByName(name);
        if (id >= 0 && listed && isCurrent(m_unchecked->GetItemByID(id)->Content, listed->Content))
            m_unchecked->DeleteById(id);
        m_run.view.setStepProgress(a, m_previous.count());
    }
}

bool TFullCheck::isCurrent(const TFileRecord& entry, const TFileRecord& listed) {
    // At levels 1 and 2 the entries carry what the hasher measured; at level 0 they carry
    // the list's record.
    const bool measured = m_run.inputs.check.checkLevel != 0;
    return FileComparer::check(m_run.inputs, m_previous, measured ? &entry : nullptr, listed,
                               m_present->contains(listed.Name))
        .current;
}

} // namespace kaldoria::update
