/*
 * Takes the arguments to an exit code: a bad command line, help and version are answered before
 * any start-up, then the start-up's outcome is checked and the run goes to the window front end or
 * the headless run. A bad command line or configuration ends with 2, help and version with 0.
 */
#include "app/ProgramMain.h"

#include "app/CommandLine.h"
#include "app/HeadlessRun.h"
#include "app/Startup.h"
#include "app/WindowFrontEnd.h"
#include "platform/ProgramResources.h"
#include "platform/Utf8Names.h"
#include "skin/SkinReadResult.h"
#include "startup/ProcessValues.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

#include <memory>

namespace kaldoria::app {

// Decodes argv itself with the local 8-bit encoding, skipping the program name, because no
// application object exists yet when this is asked. A bad command line answers false, so its error
// is printed by a run that needs no display.
bool ProgramMain::opensWindows(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLine line = CommandLine::parse(arguments);
    return !line.headless && !line.help && !line.version && line.unknownSwitches.isEmpty() && line.badValue.isEmpty();
}

int ProgramMain::run(int argc, char** argv, WindowFrontEnd* windows) {
    // The window toolkit is started only for a run that opens windows, so that a headless
    // run, help and version work without a display.
    const std::unique_ptr<QCoreApplication> app =
        windows ? windows->createApplication(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Kaldoria"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KALDORIA_VERSION));
    // After the application object, which sets the locale from the environment.
    if (!platform::useUtf8Names())
        QTextStream(stderr) << "Kaldoria: no UTF-8 locale; files with names outside ASCII cannot be unpacked\n";
    // mid(1) drops the program path; the switches are read from the application object's argument
    // list.
    const CommandLine commandLine = CommandLine::parse(QCoreApplication::arguments().mid(1));
    // Unknown switches are checked before bad values, and only the first unknown one is named,
    // followed by the usage text.
    if (!commandLine.unknownSwitches.isEmpty()) {
        QTextStream(stderr) << "Kaldoria: unknown option " << commandLine.unknownSwitches.first() << "\n\n"
                            << CommandLine::usage();
        return 2;
    }
    if (!commandLine.badValue.isEmpty()) {
        QTextStream(stderr) << "Kaldoria: " << commandLine.badValue << "\n";
        return 2;
    }
    if (commandLine.help) {
        QTextStream(stdout) << CommandLine::usage();
        return 0;
    }
    if (commandLine.version) {
        QTextStream(stdout) << "Kaldoria " << KALDORIA_VERSION << "\n";
        return 0;
    }

    const QString programPath = platform::ProgramResources::ownProgramPath();
    Startup startup(commandLine.arguments, QFileInfo(programPath).absolutePath(), commandLine.restarted);
    switch (startup.run()) {
    case Startup::Outcome::AnotherCopyRunning:
        // A window was asked to come forward; a script is told why nothing happened.
        if (windows)
            return 0;
        // A headless caller gets the reason on standard error and an exit code of its own.
        QTextStream(stderr) << "Kaldoria: " << startup.refusal() << "\n";
        return HeadlessRun::AnotherLauncherRuns;
    case Startup::Outcome::SkinUnreadable:
        // Printed on standard error even when windows run, before the message box.
        QTextStream(stderr) << "Kaldoria: the configuration could not be read: "
                            << skin::skinReadResultText(startup.skinReadResult()) << "\n";
        if (windows)
            windows->reportMissingConfig();
        return 2;
    case Startup::Outcome::Continue:
        break;
    }
    // Reached only after a lock was taken and the skin read as Ok; a skin whose main window
    // background image has no width still counts as missing here.
    if (!startup.skinLoaded()) {
        QTextStream(stderr) << "Sorry! Not found the config\n";
        if (windows)
            windows->reportMissingConfig();
        return 2;
    }
    if (windows)
        return windows->run(startup, commandLine, programPath);
    // The debug log is handed over only in debug mode; otherwise the run gets null.
    return HeadlessRun::run(startup.configData(), startup::DebugMode ? &startup.debugLog() : nullptr, commandLine,
                            programPath);
}

} // namespace kaldoria::app
