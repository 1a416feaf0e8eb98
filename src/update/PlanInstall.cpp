#include "update/PlanInstall.h"

#include "update/install/PartialDownloads.h"
#include "update/install/patch/KeptIndex.h"

#include <algorithm>

namespace kaldoria::update {

PlanInstall::PlanInstall(const RunContext& run, const Manifest& manifest, PreviousList& previous,
                         std::function<void()> takeOver)
    : m_run(run), m_manifest(manifest), m_previous(previous), m_takeOver(std::move(takeOver)) {}

std::optional<PlanInstall::Failures> PlanInstall::required(const FilePlan& plan) {
    // What an earlier run left of files this one does not need is of no further use, except a
    // download of a listed file that a full check cut short: it waits for the next full check
    // (its record keeps it from being resumed should the server's archive change meanwhile).
    QStringList listed;
    for (int i = 0; i < m_manifest.files->Count(); ++i)
        listed << m_manifest.files->GetItemByID(i)->Content.Name;
    PartialDownloads::removeUnwanted(m_run.inputs.tmpPath, plan.names(), listed);
    KeptIndex::removeUnlisted(m_run.inputs.tmpPath, listed);
    m_run.view.setStepProgress(1, 1);
    for (const QString& name : plan.unlisted)
        m_run.report.fileFailed(name, QStringLiteral("the list requires it but gives no entry for it"));
    if (plan.fetch.empty())
        return Failures();
    showTotal(0);
    return install(plan.fetch);
}

void PlanInstall::finishRequired(bool updated, const Failures& failures) {
    reportFailures(failures);
    // After failures the bar keeps showing what was installed.
    if (m_run.report.failedFiles() == 0)
        showTotal(100);
    finish(updated ? startup::TextEntry::UpdateFinished : startup::TextEntry::NothingToUpdate);
    if (updated)
        m_previous.save();
    else
        m_previous.saveIfChanged();
}

bool PlanInstall::all(const FilePlan& plan) {
    const int failuresBefore = m_run.report.failedFiles();
    showTotal(0);
    const InstallRun::Outcome outcome = installAndRecord(plan.fetch);
    if (!outcome.finished)
        return false;
    reportFailures(outcome.mayBeStale);
    if (m_run.report.failedFiles() == failuresBefore)
        showTotal(100);
    m_previous.keepOnly(*m_manifest.files);
    m_previous.save();
    return true;
}

std::optional<PlanInstall::Failures> PlanInstall::install(std::vector<filelist::TFileRecord> records) {
    Failures failures;
    // The launcher's own program file goes first and alone: once it is replaced, the new
    // program takes over the rest.
    const QString ownKey = filelist::TFileList::KeyOf(QLatin1Char('\\') + m_run.inputs.ownProgramName());
    const auto own = std::find_if(records.begin(), records.end(), [&](const filelist::TFileRecord& record) {
        return filelist::TFileList::KeyOf(record.Name) == ownKey;
    });
    if (own != records.end()) {
        const filelist::TFileRecord ownRecord = *own;
        records.erase(own);
        const InstallRun::Outcome outcome = installAndRecord({ownRecord});
        if (!outcome.finished)
            return std::nullopt;
        failures = outcome.mayBeStale;
        // The new program file runs the whole cycle again, starting from what this run
        // installed; should it not start, this process goes on with the remaining files.
        if (outcome.ownFileReplaced && m_takeOver)
            m_takeOver();
        if (m_run.cancel.isCancelled())
            return std::nullopt;
    }
    const InstallRun::Outcome outcome = installAndRecord(records);
    if (!outcome.finished)
        return std::nullopt;
    failures.insert(failures.end(), outcome.mayBeStale.begin(), outcome.mayBeStale.end());
    return failures;
}

void PlanInstall::reportFailures(const Failures& failures) {
    for (const InstallRun::FailedFile& failed : failures)
        m_run.report.fileFailed(failed.record.Name, failed.reason);
}

InstallRun::Outcome PlanInstall::installAndRecord(const std::vector<filelist::TFileRecord>& records) {
    InstallRun::Outcome outcome = InstallRun(m_run, m_manifest.signedFiles, m_manifest.listMd5).install(records);
    for (const filelist::TFileRecord& record : outcome.installed)
        m_previous.record(record);
    return outcome;
}

void PlanInstall::showTotal(int percent) {
    m_run.view.setTotalProgress(percent == 100 ? 1 : 0, 1);
    m_run.view.setTotalText(m_run.text(startup::TextEntry::TotalPrefix) + QString::number(percent) +
                            QStringLiteral("%"));
}

void PlanInstall::finish(startup::TextEntry statusEntry) {
    m_run.report.reportOutcome(statusEntry, 0);
    m_run.view.setStartButtonEnabled(true);
    m_run.view.setCheckAllVisible(true);
}

} // namespace kaldoria::update
