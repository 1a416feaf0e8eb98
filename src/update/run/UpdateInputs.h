#pragma once

#include "update/settings/CheckSettings.h"
#include "update/settings/UserSettings.h"
#include "update/source/LocalSource.h"

#include "download/FetchJob.h"
#include "trust/TrustedKey.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace kaldoria::update {

// What one run of the update needs to know before it starts: the paths, the user's settings,
// how files are fetched, the keys it trusts and the servers it fetches from. The workflow
// fills it; the stages of a run only read it.
struct UpdateInputs {
    // The game folder (the program file's folder) and the work folder below it.
    QString mainPath;
    QString tmpPath;
    // The running program file.
    QString ownProgramPath;
    LocalSource localSource;
    UserSettings settings;
    // The check level and hashing threads, taken from the settings before every check.
    CheckSettings check;

    // How packed files are fetched: connections, stall time, ranges, the rate limit.
    download::FetchOptions fetchOptions;

    // The keys this launcher trusts for signed updates (its resource "trust"); empty for a
    // launcher that takes its updates unsigned.
    std::vector<trust::TrustedKey> trustedKeys;
    // Why the launcher's trusted keys could not be read; every list is refused then.
    QString trustFailure;
    bool signedUpdates() const { return !trustedKeys.empty() || !trustFailure.isEmpty(); }

    // Base address of the chosen update server, as configured.
    QString URLMain;
    // Base addresses of the other servers that answered the probe, as configured: packed files
    // come from them too, each checked against URLMain's list.
    QStringList mirrors;
    // This program was started by its predecessor's self-update: it does not replace
    // itself again, so that a launcher that never matches the list cannot restart forever.
    bool restarted = false;

    // The native path of a list name (starting with "\") below the game folder.
    QString clientPath(const QString& name) const;
    // "$tmp.kdz", "OldList.lst" and other files of the work folder.
    QString workFile(const QString& fileName) const { return tmpPath + QLatin1Char('/') + fileName; }
    // The bare name of the running program file.
    QString ownProgramName() const;
};

} // namespace kaldoria::update
