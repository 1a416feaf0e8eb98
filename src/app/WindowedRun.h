#pragma once

#include "app/WindowFrontEnd.h"

namespace kaldoria::app {

// The launcher as a player uses it: after start-up it creates the main window and the
// settings window, applies their skins, fills the language-folder box and runs the message
// loop until the main window ends the program.
class WindowedRun : public WindowFrontEnd {
public:
    std::unique_ptr<QCoreApplication> createApplication(int& argc, char** argv) override;
    void reportMissingConfig() override;
    // Needs a loaded skin.
    int run(Startup& startup, const CommandLine& commandLine, const QString& programPath) override;
};

} // namespace kaldoria::app
