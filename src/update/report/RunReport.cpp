/*
 * Counts failed files and keeps the disk-full text for a run, then turns them into the view's
 * status, message and run end. startRun clears both, so a retry is not judged by the run before
 * it.
 */
#include "update/report/RunReport.h"

#include "update/report/FailureTexts.h"

namespace kaldoria::update {

void RunReport::startRun() {
    m_failedFiles = 0;
    m_listMissing = false;
    m_diskFull.clear();
}

void RunReport::fileFailed(const QString& name, const QString& reason) {
    ++m_failedFiles;
    log(QStringLiteral("Failed: ") + name + QStringLiteral(": ") + reason);
    m_view.reportFailure(name, reason);
}

void RunReport::reportOutcome(startup::TextEntry successEntry, int failuresBefore) {
    // Reports only this check's own failures: with 5 failed before and 7 now, 2 are reported.
    const int failed = m_failedFiles - failuresBefore;
    if (failed <= 0) {
        m_view.setStatusText(startup::interfaceText(successEntry));
        m_view.showRunEnd({});
        return;
    }
    const QString message = FailureTexts::filesFailed(startup::interfaceText(startup::TextEntry::FilesFailed), failed);
    log(message);
    // When the disk ran full, the status keeps the disk message, and the panel shows it above the
    // count.
    if (m_diskFull.isEmpty()) {
        m_view.setStatusText(message);
        m_view.showMessage(message);
    } else {
        m_view.setStatusText(m_diskFull);
        m_view.showMessage(m_diskFull + QLatin1Char('\n') + message);
    }
    m_view.showRunEnd({.failedFiles = failed, .diskFull = m_diskFull});
}

QString RunReport::downloadFailure(const download::DownloadFailure& failure) {
    // Only a failure carrying a shortage also reaches the player.
    if (failure.diskShortage)
        reportDiskFull(*failure.diskShortage);
    return failure.describe();
}

void RunReport::reportDiskFull(const platform::DiskShortage& shortage) {
    // Once per run: a second shortage keeps the first text.
    if (!m_diskFull.isEmpty())
        return;
    m_diskFull = FailureTexts::diskFull(startup::interfaceText(startup::TextEntry::DiskFull), shortage.bytesNeeded,
                                        shortage.bytesFree);
    log(m_diskFull);
    m_view.showMessage(m_diskFull);
    m_view.setStatusText(m_diskFull);
}

} // namespace kaldoria::update
