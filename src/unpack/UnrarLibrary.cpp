/*
 * Keeps one UnRAR library and its resolved entry points for the whole process, behind a mutex.
 * load binds every entry point into a local table and publishes the library and the table only
 * when all twelve resolve, so a partly bound table is never seen. unload clears both. api() reads
 * the table without the lock, so its pointers are usable only while the library stays loaded.
 */
#include "UnrarLibrary.h"

#include <QLibrary>

#include <memory>
#include <mutex>

namespace kaldoria::unpack {

namespace {

struct LoadedLibrary {
    std::unique_ptr<QLibrary> library;
    UnrarApi api;
};

// Function-local statics are built on first use, and C++11 and later make that initialisation
// thread-safe.
LoadedLibrary& state() {
    static LoadedLibrary loaded;
    return loaded;
}

// Loading and unloading may happen on any extracting thread.
std::mutex& stateMutex() {
    static std::mutex mutex;
    return mutex;
}

// Resolves the symbol and casts it to the pointer's exact type; false when the library lacks it.
template <typename Function> bool bind(QLibrary& library, const char* name, Function& target) {
    target = reinterpret_cast<Function>(library.resolve(name));
    return target != nullptr;
}

} // namespace

bool UnrarLibrary::load(const QString& fileName, QString& error) {
    const std::lock_guard lock(stateMutex());
    LoadedLibrary& loaded = state();
    // A second load, even with another file name, keeps the first library and reports success.
    if (loaded.library)
        return true;
    auto library = std::make_unique<QLibrary>(fileName);
    if (!library->load()) {
        error = library->errorString();
        return false;
    }
    UnrarApi api;
    // The && chain stops at the first symbol that fails to resolve, so errorString then describes
    // that symbol.
    const bool complete =
        bind(*library, "RAROpenArchive", api.OpenArchive) && bind(*library, "RAROpenArchiveEx", api.OpenArchiveEx) &&
        bind(*library, "RARCloseArchive", api.CloseArchive) && bind(*library, "RARReadHeader", api.ReadHeader) &&
        bind(*library, "RARReadHeaderEx", api.ReadHeaderEx) && bind(*library, "RARProcessFile", api.ProcessFile) &&
        bind(*library, "RARProcessFileW", api.ProcessFileW) && bind(*library, "RARSetCallback", api.SetCallback) &&
        bind(*library, "RARSetChangeVolProc", api.SetChangeVolProc) &&
        bind(*library, "RARSetProcessDataProc", api.SetProcessDataProc) &&
        bind(*library, "RARSetPassword", api.SetPassword) && bind(*library, "RARGetDllVersion", api.GetDllVersion);
    if (!complete) {
        error = library->errorString();
        // The library is unloaded before returning, so the shared state stays empty and a later
        // load can try again.
        library->unload();
        return false;
    }
    loaded.library = std::move(library);
    loaded.api = api;
    return true;
}

void UnrarLibrary::unload() {
    const std::lock_guard lock(stateMutex());
    LoadedLibrary& loaded = state();
    if (!loaded.library)
        return;
    loaded.library->unload();
    loaded.library.reset();
    loaded.api = UnrarApi{};
}

bool UnrarLibrary::isLoaded() {
    const std::lock_guard lock(stateMutex());
    return state().library != nullptr;
}

const UnrarApi& UnrarLibrary::api() {
    return state().api;
}

} // namespace kaldoria::unpack
