/*
 * Tries each resource in order: reads the library image from the program's own file, loads it and
 * looks up the entry function. The first that resolves runs the whole program and its exit code is
 * returned. A resource the program does not carry is skipped without a word; each failure to load
 * is kept as a reason and printed either with the fallback that works or with the final refusal.
 */
#include "app/WindowModule.h"

#include "platform/LibraryImage.h"
#include "platform/ProgramResources.h"

#include <QTextStream>

namespace kaldoria::app {

int WindowModule::run(int argc, char** argv) {
    QStringList reasons;
    for (const char* name : kResourceNames) {
        const QString resource = QLatin1String(name);
        const std::optional<QByteArray> image = platform::ProgramResources::readOwn(resource);
        // An absent resource adds no reason.
        if (!image)
            continue;
        platform::LibraryImage library(*image, QStringLiteral("Kaldoria-") + resource);
        const auto entry = reinterpret_cast<Entry>(library.resolve(kEntryName));
        if (entry) {
            // Reasons here mean an earlier resource failed and a later one is used.
            if (!reasons.isEmpty())
                QTextStream(stderr) << "Kaldoria: " << reasons.join(QLatin1String("; ")) << "; the news page shows"
                                    << " as plain text\n";
            return entry(argc, argv);
        }
        reasons << QStringLiteral("the windows of resource '%1' cannot be loaded: %2").arg(resource, library.error());
    }
    // No reason at all means the program file carried none of the resources.
    if (reasons.isEmpty())
        reasons << QStringLiteral("the program file carries no windows");
    QTextStream(stderr) << "Kaldoria: the window cannot be shown: " << reasons.join(QLatin1String("; "))
                        << "\nKaldoria --headless updates the client without it.\n";
    return 2;
}

} // namespace kaldoria::app
