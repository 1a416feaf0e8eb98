#pragma once

#include <QColor>
#include <QImage>
#include <QString>

namespace kaldoria::mainwindow {

// The launcher's icon for the tray, where a picture of the whole window would shrink to a
// smudge: the first letter of the window's caption in `accent` on a dark disc with a rim of
// the same colour, readable at 16 pixels.
QImage launcherIcon(const QString& caption, const QColor& accent, int size = 64);

} // namespace kaldoria::mainwindow
