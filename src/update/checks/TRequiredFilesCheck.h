#pragma once

#include "update/WorkflowState.h"
#include "update/checks/FilePlan.h"

#include <QSet>

namespace kaldoria::update {

// The check that follows every fetch of the server's list: it reads the list's three
// sections, deletes the files named for deletion, finds the missing and the required files,
// and compares them at the user's check level; those that differ are its plan. Every other
// listed file waits in CheckAll for the full check.
class TRequiredFilesCheck {
public:
    explicit TRequiredFilesCheck(WorkflowState& state) : m_s(state) {}

    // The files to install; returns early with what it has when the launcher closes.
    FilePlan CheckingRequiredFiles();

private:
    void readList(const QString& listPath);
    void compare();
    void resetOneFileControls();

    WorkflowState& m_s;
    // Keys of the listed files that are missing from the client folder: never current,
    // whatever an earlier run recorded.
    QSet<QString> m_missing;
};

} // namespace kaldoria::update
