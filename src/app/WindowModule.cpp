#include "app/WindowModule.h"

#include "platform/LibraryImage.h"
#include "platform/ProgramResources.h"

#include <QTextStream>

namespace kaldoria::app {

namespace {

int refuse(const QString& reason) {
    QTextStream(stderr) << "Kaldoria: the window cannot be shown: " << reason
                        << "\nKaldoria --headless updates the client without it.\n";
    return 2;
}

} // namespace

int WindowModule::run(int argc, char** argv) {
    const QString resource = QLatin1String(kResourceName);
    const std::optional<QByteArray> image = platform::ProgramResources::readOwn(resource);
    if (!image)
        return refuse(QStringLiteral("the program file carries no resource '%1'").arg(resource));
    platform::LibraryImage library(*image, QStringLiteral("Kaldoria-window"));
    if (!library.isLoaded())
        return refuse(library.error());
    const auto entry = reinterpret_cast<Entry>(library.resolve(kEntryName));
    if (!entry)
        return refuse(library.error());
    return entry(argc, argv);
}

} // namespace kaldoria::app
