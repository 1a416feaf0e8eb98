#pragma once

#include "update/report/UpdateView.h"

#include "download/DownloadFailure.h"
#include "platform/DiskShortage.h"
#include "startup/InterfaceTexts.h"

#include <QString>

#include <functional>

namespace kaldoria::update {

// What a run tells the player and the terminal about how it went: each file that could not be
// updated with its reason, a list that could not be fetched, a full disk (once), and the
// status at the end of a check. The workflow reads it for the exit code.
class RunReport {
public:
    explicit RunReport(UpdateView& view) : m_view(view) {}

    // Where the lines for the debug log go; none outside debug mode.
    void setLog(std::function<void(const QString&)> log) { m_log = std::move(log); }
    void log(const QString& line) const {
        if (m_log)
            m_log(line);
    }

    // A run again (the window's retry) is judged on its own: what it cannot do counts anew.
    void startRun();

    // Counts a client file that could not be updated and tells why: the debug log, and the
    // view's list of failures.
    void fileFailed(const QString& name, const QString& reason);
    int failedFiles() const { return m_failedFiles; }
    // No list could be fetched in this run.
    void setListMissing() { m_listMissing = true; }
    bool listMissing() const { return m_listMissing; }

    // The status at the end of a check: the text `successEntry` when no file failed since
    // `failuresBefore` files had failed, otherwise how many failed (or, when the disk ran
    // full, that it is full) in the status line and the message panel; then the view's state
    // of the client (UpdateView::showRunEnd).
    void reportOutcome(startup::TextEntry successEntry, int failuresBefore);
    // Why a download failed, for a log line; a full disk is also told to the player.
    QString downloadFailure(const download::DownloadFailure& failure);
    // Tells the player that the disk is full, once per run; the end of the run tells it again
    // (a full disk is why files failed, so it is not to be overwritten by their count).
    void reportDiskFull(const platform::DiskShortage& shortage);

private:
    UpdateView& m_view;
    std::function<void(const QString&)> m_log;
    int m_failedFiles = 0;
    bool m_listMissing = false;
    // What the player was told of a full disk in this run; empty when it did not run full.
    QString m_diskFull;
};

} // namespace kaldoria::update
