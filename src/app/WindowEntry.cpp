// The one function the window library exports: the program run with its windows.
#include "app/ProgramMain.h"
#include "app/WindowModule.h"
#include "app/WindowedRun.h"

#include <type_traits>

extern "C" __attribute__((visibility("default"))) int kaldoriaWindowedMain(int argc, char** argv) {
    kaldoria::app::WindowedRun windows;
    return kaldoria::app::ProgramMain::run(argc, argv, &windows);
}

static_assert(std::is_same_v<decltype(&kaldoriaWindowedMain), kaldoria::app::WindowModule::Entry>);
