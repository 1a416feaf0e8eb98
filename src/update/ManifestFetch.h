#pragma once

#include "update/manifest/Manifest.h"
#include "update/run/RunContext.h"

#include "trust/Result.h"

namespace kaldoria::update {

// Fetches the server's packed list from the run's server URLMain (or copies it from the local
// source folder), unpacks it into "updater.lst", reads it once into a Manifest, and for a
// launcher that trusts keys accepts it only under its signed manifest. The unpacked list is
// left in the game folder for the required-files check, which removes it.
class ManifestFetch {
public:
    explicit ManifestFetch(const RunContext& run) : m_run(run) {}

    // The list, or why it could not be had ("cancelled" when the run was cancelled meanwhile).
    trust::Result<Manifest> fetch();

private:
    // Fetches the packed list into `packed`; the reason when it could not.
    QString fetchPacked(const QString& packed);

    const RunContext& m_run;
};

} // namespace kaldoria::update
