/*
 * Derives paths from the run's inputs: a list name resolved below the game folder, and the running
 * program's bare file name.
 */
#include "update/run/UpdateInputs.h"

#include "platform/ClientPath.h"

#include <QFileInfo>

namespace kaldoria::update {

QString UpdateInputs::clientPath(const QString& name) const {
    return platform::ClientPath::resolve(mainPath, name);
}

QString UpdateInputs::ownProgramName() const {
    return QFileInfo(ownProgramPath).fileName();
}

} // namespace kaldoria::update
