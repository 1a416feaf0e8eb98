/*
 * The window front end: it makes the QApplication, shows the missing-configuration message box,
 * and builds the main and settings windows from the start-up's configuration and skin. It then
 * connects the single-instance raise request and runs the event loop, whose result is the exit
 * code.
 */
#include "app/WindowedRun.h"

#include "app/CommandLine.h"
#include "app/Startup.h"

#include "startup/ProcessValues.h"
#include "ui/mainwindow/NewsBrowser.h"
#include "ui/mainwindow/ScreenshotRequest.h"
#include "ui/mainwindow/TFMain.h"
#include "ui/settings/TFSettings.h"
#include "ui/skinapply/WindowApply.h"

#include <QApplication>
#include <QMessageBox>

namespace kaldoria::app {

std::unique_ptr<QCoreApplication> WindowedRun::createApplication(int& argc, char** argv) {
    // Called before the QApplication is made, as createApplication requires that preparation to
    // come first.
    mainwindow::NewsBrowser::prepareProcess();
    return std::make_unique<QApplication>(argc, argv);
}

void WindowedRun::reportMissingConfig() {
    QMessageBox::critical(nullptr, QString(), QStringLiteral("Sorry! Not found the config"));
}

int WindowedRun::run(Startup& startup, const CommandLine& commandLine, const QString& programPath) {
    startup::tConfigData& config = startup.configData();
    skin::TkucConfig& skinConfig = startup.skinConfig();

    // Gets the program path followed by the arguments, and the debug log only in debug mode.
    mainwindow::TFMain mainWindow(config, skinConfig.MainWindow, startup::DebugMode ? &startup.debugLog() : nullptr,
                                  QStringList{programPath} + commandLine.arguments, programPath);
    mainWindow.workflow().setRateLimitOverride(commandLine.limitRate);
    // The skin is applied to the controls after the window is built.
    skin::SetDataToForm(skinConfig.MainWindow, mainWindow.controls());
    mainWindow.setWindowTitle(startup::InstanceName);
    if (!config.Config.TrayHint.isEmpty())
        mainWindow.setTrayHint(config.Config.TrayHint);

    // Parented to the main window; both are locals that live until the event loop returns.
    settings::TFSettings settingsWindow(config, skinConfig.ConfigWindow, &mainWindow);
    skin::SetDataToForm(skinConfig.ConfigWindow, settingsWindow.controls());
    mainWindow.setSettingsWindow(&settingsWindow);

    mainWindow.fillLanguageFolderBox();
    // The single-instance object may be null; when present, a request from another start brings
    // the main window forward.
    if (platform::SingleInstance* instance = startup.singleInstance())
        QObject::connect(instance, &platform::SingleInstance::raiseRequested, &mainWindow,
                         &mainwindow::TFMain::bringForward);
    mainwindow::ScreenshotRequest::armFrom(mainWindow, settingsWindow);

    mainWindow.show();
    return QApplication::exec();
}

} // namespace kaldoria::app
