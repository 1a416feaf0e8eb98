#include "update/PlanInstall.h"

#include "update/install/InstallRun.h"
#include "update/install/PartialDownloads.h"
#include "update/install/patch/KeptIndex.h"

#include <algorithm>

namespace kaldoria::update {

PlanInstall::PlanInstall(WorkflowState& state, std::function<void()> takeOver)
    : m_s(state), m_takeOver(std::move(takeOver)) {}

void PlanInstall::required(const FilePlan& plan) {
    // What an earlier run left of files this one does not need is of no further use.
    QStringList listed;
    for (int i = 0; i < m_s.NewFileList->Count(); ++i)
        listed << m_s.NewFileList->GetItemByID(i)->Content.Name;
    PartialDownloads::removeUnwanted(m_s.tmpPath, plan.names());
    KeptIndex::removeUnlisted(m_s.tmpPath, listed);
    m_s.view.setStepProgress(1, 1);
    if (plan.fetch.empty()) {
        showTotal(100);
        finish(startup::TextEntry::NothingToUpdate);
        m_s.previous->saveIfChanged();
        return;
    }
    showTotal(0);
    if (!install(plan.fetch))
        return;
    showTotal(100);
    finish(startup::TextEntry::UpdateFinished);
    m_s.previous->save();
}

bool PlanInstall::all(const FilePlan& plan) {
    showTotal(0);
    if (!InstallRun(m_s).install(plan.fetch).finished)
        return false;
    showTotal(100);
    m_s.previous->keepOnly(*m_s.NewFileList);
    m_s.previous->save();
    return true;
}

bool PlanInstall::install(std::vector<filelist::TFileRecord> records) {
    // The launcher's own program file goes first and alone: once it is replaced, the new
    // program takes over the rest.
    const QString ownKey = filelist::TFileList::KeyOf(QLatin1Char('\\') + m_s.ownProgramName());
    const auto own = std::find_if(records.begin(), records.end(), [&](const filelist::TFileRecord& record) {
        return filelist::TFileList::KeyOf(record.Name) == ownKey;
    });
    if (own != records.end()) {
        const filelist::TFileRecord ownRecord = *own;
        records.erase(own);
        const InstallRun::Outcome outcome = InstallRun(m_s).install({ownRecord});
        if (!outcome.finished)
            return false;
        // The new program file runs the whole cycle again, starting from what this run
        // installed; should it not start, this process goes on with the remaining files.
        if (outcome.ownFileReplaced && m_takeOver)
            m_takeOver();
        if (m_s.cancel.isCancelled())
            return false;
    }
    return InstallRun(m_s).install(records).finished;
}

void PlanInstall::showTotal(int percent) {
    m_s.view.setTotalProgress(percent == 100 ? 1 : 0, 1);
    m_s.view.setTotalText(m_s.text(startup::TextEntry::TotalPrefix) + QString::number(percent) + QStringLiteral("%"));
}

void PlanInstall::finish(startup::TextEntry statusEntry) {
    m_s.report.reportOutcome(statusEntry, 0);
    m_s.view.setStartButtonEnabled(true);
    m_s.view.setCheckAllVisible(true);
}

} // namespace kaldoria::update
