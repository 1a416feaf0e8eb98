#pragma once

#include "update/manifest/UpdateListSections.h"
#include "update/previous/PreviousList.h"
#include "update/report/RunReport.h"
#include "update/report/UpdateView.h"
#include "update/settings/CheckSettings.h"
#include "update/settings/UserSettings.h"
#include "update/source/LocalSource.h"

#include "download/FetchJob.h"
#include "filelist/TFileList.h"
#include "platform/CancelToken.h"
#include "startup/InterfaceTexts.h"
#include "trust/ManifestData.h"
#include "trust/TrustedKey.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kaldoria::update {

// What the steps of the update workflow share for one run: paths, the user's settings,
// the downloader, the four file lists and the window. Owned by TUpdateWorkflow; the step
// classes work on it by reference, all on the user-interface thread.
struct WorkflowState {
    explicit WorkflowState(UpdateView& v) : view(v) {
        report.setLog([this](const QString& line) { log(line); });
    }
    WorkflowState(const WorkflowState&) = delete;
    WorkflowState& operator=(const WorkflowState&) = delete;

    UpdateView& view;

    // The game folder (the program file's folder) and the work folder below it.
    QString mainPath;
    QString tmpPath;
    // The running program file.
    QString ownProgramPath;
    LocalSource localSource;
    UserSettings settings;
    CheckSettings check;

    // Cancelled when the launcher is to end (the close action, or the new program file has
    // taken over): every step gives its work up and returns, and the workflow ends the program.
    platform::CancelToken cancel;

    // How packed files are fetched: connections, stall time, ranges.
    download::FetchOptions fetchOptions;
    std::unique_ptr<filelist::TFileList> Required;
    std::unique_ptr<filelist::TFileList> NewFileList;
    std::unique_ptr<filelist::TFileList> CheckAll;
    // What this launcher installed ("OldList.lst").
    std::unique_ptr<PreviousList> previous;
    // The sections of the server's list as fetched; its file lines are in NewFileList.
    UpdateListSections listSections;

    // The keys this launcher trusts for signed updates (its resource "trust"); empty for a
    // launcher that takes its updates unsigned.
    std::vector<trust::TrustedKey> trustedKeys;
    // Why the launcher's trusted keys could not be read; every list is refused then.
    QString trustFailure;
    // The files of the accepted signed manifest by name key; nothing for unsigned updates.
    std::optional<QHash<QString, trust::ManifestFile>> signedFiles;
    bool signedUpdates() const { return !trustedKeys.empty() || !trustFailure.isEmpty(); }

    // Base address of the chosen update server, as configured.
    QString URLMain;
    // Base addresses of the other servers that answered the probe, as configured: packed files
    // come from them too, each checked against URLMain's list.
    QStringList mirrors;
    // This program was started by its predecessor's self-update: it does not replace
    // itself again, so that a launcher that never matches the list cannot restart forever.
    bool restarted = false;

    // How the run went, as the player and the terminal are told.
    RunReport report{view};

    // A line for the debug log; empty outside debug mode.
    std::function<void(const QString&)> debugLog;

    void log(const QString& line) const {
        if (debugLog)
            debugLog(line);
    }

    // The current language's text of `entry`.
    static QString text(startup::TextEntry entry) { return startup::interfaceText(entry); }

    // The native path of a list name (starting with "\") below the game folder.
    QString clientPath(const QString& name) const;
    // "$tmp.kdz", "OldList.lst" and other files of the work folder.
    QString workFile(const QString& fileName) const { return tmpPath + QLatin1Char('/') + fileName; }
    // The bare name of the running program file.
    QString ownProgramName() const;
};

} // namespace kaldoria::update
