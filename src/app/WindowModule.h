#pragma once

namespace kaldoria::app {

// The program's windows: a library carried inside the program file as a resource, loaded
// only when a run opens windows. A headless run, help and version never load it, nor the
// window toolkit and the web engine it links.
class WindowModule {
public:
    // The resource that carries the library, and the function it exports: the program
    // from its arguments to its exit code, with the windows.
    static constexpr char kResourceName[] = "window";
    static constexpr char kEntryName[] = "kaldoriaWindowedMain";
    using Entry = int (*)(int argc, char** argv);

    // Loads the windows and runs the program with them. When the program file carries no
    // windows, or a library they need is missing from the system, says so on standard error
    // and returns 2.
    static int run(int argc, char** argv);
};

} // namespace kaldoria::app
