#include "app/ProgramMain.h"
#include "app/WindowModule.h"

// Program entry: a run with windows goes through the window library, any other run stays
// within the program's own code.
int main(int argc, char** argv) {
    if (kaldoria::app::ProgramMain::opensWindows(argc, argv))
        return kaldoria::app::WindowModule::run(argc, argv);
    return kaldoria::app::ProgramMain::run(argc, argv, nullptr);
}
