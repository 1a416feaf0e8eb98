#include "update/report/RunReport.h"

#include "update/report/FailureTexts.h"

namespace kaldoria::update {

void RunReport::startRun() {
    m_failedFiles = 0;
    m_listMissing = false;
}

void RunReport::fileFailed(const QString& name, const QString& reason) {
    ++m_failedFiles;
    log(QStringLiteral("Failed: ") + name + QStringLiteral(": ") + reason);
    m_view.reportFailure(name, reason);
}

void RunReport::reportOutcome(startup::TextEntry successEntry, int failuresBefore) {
    const int failed = m_failedFiles - failuresBefore;
    if (failed <= 0) {
        m_view.setStatusText(startup::interfaceText(successEntry));
        return;
    }
    const QString message = FailureTexts::filesFailed(startup::interfaceText(startup::TextEntry::FilesFailed), failed);
    log(message);
    m_view.setStatusText(message);
    m_view.showMessage(message);
}

QString RunReport::downloadFailure(const download::DownloadFailure& failure) {
    if (failure.diskShortage)
        reportDiskFull(*failure.diskShortage);
    return failure.describe();
}

void RunReport::reportDiskFull(const platform::DiskShortage& shortage) {
    if (m_diskFullShown)
        return;
    m_diskFullShown = true;
    const QString message = FailureTexts::diskFull(startup::interfaceText(startup::TextEntry::DiskFull),
                                                   shortage.bytesNeeded, shortage.bytesFree);
    log(message);
    m_view.showMessage(message);
    m_view.setStatusText(message);
}

} // namespace kaldoria::update
