#include "launch/ProxyLine.h"

namespace kaldoria::launch {

ProxyLine ProxyLine::parse(const QString& line) {
    ProxyLine parsed;
    const qsizetype first = line.indexOf(QLatin1Char('|'));
    parsed.name = (first < 0 ? line : line.left(first)).trimmed();
    const qsizetype second = first < 0 ? -1 : line.indexOf(QLatin1Char('|'), first + 1);
    if (second >= 0)
        parsed.address = line.mid(first + 1, second - first - 1).trimmed();
    const qsizetype last = line.lastIndexOf(QLatin1Char('|'));
    parsed.settingsFile = (last < 0 ? line : line.mid(last + 1)).trimmed();
    return parsed;
}

} // namespace kaldoria::launch
