#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace kaldoria::update {

// The check modes as "Kaldoria.ini" stores them ("CheckMode = Hard: MD5 Hash") and the
// settings window lists them, with the check level each stands for: 2 hard (MD5), 1 medium
// (size and date), 0 light (previous list).
struct CheckModeNames {
    // In the order of the settings window's box: hard, medium, light.
    static const QStringList& all();
    static QString hard() { return all().first(); }
    // The level of the mode `name`, in any letter case; nothing for a name of no mode.
    static std::optional<int> levelOf(const QString& name);
};

} // namespace kaldoria::update
