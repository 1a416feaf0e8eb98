#pragma once

#include "update/run/RunContext.h"

#include "trust/ManifestData.h"
#include "trust/Result.h"

#include <QHash>

#include <QString>

namespace kaldoria::update {

// The step of the update cycle that lets a launcher which trusts keys use a server's list only
// under a signed manifest: fetches "updater.sig" from where the list came from, checks it
// against the unpacked list and the state kept in the work folder, keeps the new state, and
// gives back the manifest's files for the install.
class SignedListGate {
public:
    explicit SignedListGate(const RunContext& run) : m_run(run) {}

    // Checks the list unpacked at `listPath`: the signed files by name key, or the reason the
    // list is refused (the state then stays as it was).
    trust::Result<QHash<QString, trust::ManifestFile>> accept(const QString& listPath);

private:
    // The manifest's bytes, or the reason they could not be had.
    trust::Result<QByteArray> fetchManifest();

    const RunContext& m_run;
};

} // namespace kaldoria::update
