/*
 * Turns a byte count into text by dividing by 1024 until it is below 1024 or reaches TiB; for
 * example, 1572864 gives "1.5 MiB" and 512 gives "512 B".
 */
#include "update/report/ByteSizeText.h"

namespace kaldoria::update {

QString byteSizeText(double bytes) {
    static const char* const kUnits[] = {"B", "KiB", "MiB", "GiB", "TiB"};
    int unit = 0;
    while (bytes >= 1024.0 && unit < 4) {
        bytes /= 1024.0;
        ++unit;
    }
    return QString::number(bytes, 'f', unit == 0 ? 0 : 1) + QLatin1Char(' ') + QLatin1String(kUnits[unit]);
}

} // namespace kaldoria::update
