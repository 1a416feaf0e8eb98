/*
 * Holds the three check-mode names in the settings box's order and maps a name back to its level.
 */
#include "update/settings/CheckModeNames.h"

namespace kaldoria::update {

const QStringList& CheckModeNames::all() {
    static const QStringList names{QStringLiteral("Hard: MD5 Hash"), QStringLiteral("Medium: Size & Date"),
                                   QStringLiteral("Light: Previous List")};
    return names;
}

std::optional<int> CheckModeNames::levelOf(const QString& name) {
    for (qsizetype i = 0; i < all().size(); ++i) {
        if (all().at(i).compare(name, Qt::CaseInsensitive) == 0)
            return 2 - int(i);
    }
    return std::nullopt;
}

} // namespace kaldoria::update
