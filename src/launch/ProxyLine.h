#pragma once

#include <QString>

namespace kaldoria::launch {

// A game proxy as the configuration lists it: "name|address|settings file".
struct ProxyLine {
    // The text before the first "|" (the whole line when there is none), trimmed.
    QString name;
    // The text between the first and the second "|", trimmed; empty when the line has no
    // second "|".
    QString address;
    // The text after the last "|" (the whole line when there is none), trimmed: the file the
    // game is started with, in the client language folder.
    QString settingsFile;

    static ProxyLine parse(const QString& line);
};

} // namespace kaldoria::launch
