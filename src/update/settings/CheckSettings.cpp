/*
 * Sets the hashing threads from the drive type and the check level from the mode name, leaving
 * each unchanged when its text is unknown.
 */
#include "update/settings/CheckSettings.h"
#include "update/settings/CheckModeNames.h"

namespace kaldoria::update {

void CheckSettings::applyFrom(const QString& checkMode, const QString& driveType) {
    // The drive type is compared in any case, so "Ssd" gives 3 threads.
    const QString drive = driveType.toLower();
    if (drive == QLatin1String("hdd"))
        hashThreadCount = 1;
    else if (drive == QLatin1String("ssd"))
        hashThreadCount = 3;
    if (const std::optional<int> level = CheckModeNames::levelOf(checkMode))
        checkLevel = *level;
}

} // namespace kaldoria::update
