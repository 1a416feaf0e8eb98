#pragma once

#include "update/report/RunReport.h"
#include "update/report/UpdateView.h"
#include "update/run/UpdateInputs.h"

#include "platform/CancelToken.h"
#include "startup/InterfaceTexts.h"

#include <QString>

namespace kaldoria::update {

// What every stage of a run works with besides its own arguments: the run's inputs to read,
// the view to show progress on, the report to tell failures to, and the cancel token that
// tells it to give its work up. All on the user-interface thread.
struct RunContext {
    const UpdateInputs& inputs;
    UpdateView& view;
    RunReport& report;
    // Cancelled when the launcher is to end (the close action, or the new program file has
    // taken over): every stage gives its work up and returns, and the workflow ends the program.
    platform::CancelToken cancel;

    // A line for the debug log; nothing outside debug mode.
    void log(const QString& line) const { report.log(line); }
    // The current language's text of `entry`.
    static QString text(startup::TextEntry entry) { return startup::interfaceText(entry); }
};

} // namespace kaldoria::update
