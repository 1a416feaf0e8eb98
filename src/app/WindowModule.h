#pragma once

namespace kaldoria::app {

// The program's windows: libraries carried inside the program file as resources, loaded only
// when a run opens windows. A headless run, help and version never load them, nor the window
// toolkit and the web engine they link.
class WindowModule {
public:
    // The resources that carry the windows, in the order they are tried: the news page in Qt
    // WebEngine (when the build had it), then in the plain HTML view, which needs nothing
    // beyond the window toolkit. Each exports the same function: the program from its
    // arguments to its exit code, with the windows.
    static constexpr const char* kResourceNames[] = {"window", "window-text"};
    static constexpr char kEntryName[] = "kaldoriaWindowedMain";
    using Entry = int (*)(int argc, char** argv);

    // Loads the first of the windows that loads and runs the program with them; says on
    // standard error why one that the program carries could not be loaded. When none can be,
    // returns 2.
    static int run(int argc, char** argv);
};

} // namespace kaldoria::app
