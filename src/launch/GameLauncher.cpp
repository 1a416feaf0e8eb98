/*
 * Starts the game client from a launcher choice. clientFolder picks the client folder from the
 * language pairs. start then copies the proxy's settings file over kd.ini when a proxy is in use,
 * and launches kd.exe detached, with that folder as its working folder and the settings file name
 * as its only argument.
 */
#include "launch/GameLauncher.h"
#include "launch/ProxyLine.h"

#include "platform/ClientPath.h"
#include "platform/ProgramStarter.h"

#include <QFile>
#include <QStringList>

namespace kaldoria::launch {

using platform::ClientPath;

QString GameLauncher::clientFolder(const QString& langFolderPairs, const QString& chosen) {
    QString folder = QStringLiteral("system");
    QString rest = langFolderPairs;
    // Example: "English;en|Deutsch;de" with chosen "Deutsch" first yields name "English" and
    // folder "en", then name "Deutsch" and folder "de", so the result is "de".
    while (!rest.isEmpty()) {
        const qsizetype semicolon = rest.indexOf(QLatin1Char(';'));
        const QString name = semicolon < 0 ? QString() : rest.left(semicolon).trimmed();
        if (semicolon >= 0)
            rest.remove(0, semicolon + 1);
        const qsizetype bar = rest.indexOf(QLatin1Char('|'));
        const QString candidate = bar < 0 ? rest : rest.left(bar);
        rest = bar < 0 ? QString() : rest.mid(bar + 1);
        if (name == chosen)
            folder = candidate.trimmed();
    }
    return folder;
}

QString GameLauncher::programPath(const QString& mainPath, const QString& folder) {
    return ClientPath::resolve(ClientPath::resolve(mainPath, folder), QStringLiteral("kd.exe"));
}

bool GameLauncher::start(const Choice& choice) {
    const QString folder = clientFolder(choice.langFolderPairs, choice.langFolder);
    const QString clientPath = ClientPath::resolve(choice.mainPath, folder);
    QString argument;
    if (choice.useProxy && !choice.proxyLine.isEmpty()) {
        argument = ProxyLine::parse(choice.proxyLine).settingsFile;
        const QString proxyFile = ClientPath::resolve(clientPath, argument);
        if (!argument.isEmpty() && QFile::exists(proxyFile)) {
            const QString iniPath = ClientPath::resolve(clientPath, QStringLiteral("kd.ini"));
            // QFile::copy does not overwrite an existing file, so the old kd.ini is removed first.
            QFile::remove(iniPath);
            QFile::copy(proxyFile, iniPath);
        }
    }
    // The settings file name is passed even when no such file was found to copy.
    const QStringList arguments = argument.isEmpty() ? QStringList() : QStringList{argument};
    return platform::ProgramStarter::startDetached(programPath(choice.mainPath, folder), arguments, clientPath);
}

} // namespace kaldoria::launch
