#pragma once

namespace kaldoria::app {

class WindowFrontEnd;

// The program from its arguments to its exit code: the command line, the start-up, then the
// windows or the headless run.
class ProgramMain {
public:
    // True when these arguments ask for the windows (not --headless, --help, --version or a
    // bad command line).
    static bool opensWindows(int argc, char** argv);

    // Runs the program; `windows` is null for a run without them.
    static int run(int argc, char** argv, WindowFrontEnd* windows);
};

} // namespace kaldoria::app
