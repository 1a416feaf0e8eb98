/*
 * Resolves list names to native paths below the game folder and gives the running program file's
 * bare name.
 */
#include "update/WorkflowState.h"

#include "platform/ClientPath.h"

#include <QFileInfo>

namespace kaldoria::update {

QString WorkflowState::clientPath(const QString& name) const {
    return platform::ClientPath::resolve(mainPath, name);
}

QString WorkflowState::ownProgramName() const {
    return QFileInfo(ownProgramPath).fileName();
}

} // namespace kaldoria::update
