/*
 * Paints a square, transparent icon with an accent-rimmed dark disc and a bold capital letter
 * centred on it.
 */
#include "ui/mainwindow/LauncherIcon.h"

#include <QFont>
#include <QPainter>

namespace kaldoria::mainwindow {

QImage launcherIcon(const QString& caption, const QColor& accent, int size) {
    QImage icon(size, size, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    // At size 64 the rim is 4 pixels; the disc is inset by half the rim so the stroke stays inside
    // the image.
    const qreal rim = size / 16.0;
    p.setPen(QPen(accent, rim));
    p.setBrush(QColor(24, 28, 44));
    p.drawEllipse(QRectF(rim / 2, rim / 2, size - rim, size - rim));
    const QString trimmed = caption.trimmed();
    const QString letter = trimmed.isEmpty() ? QStringLiteral("K") : trimmed.left(1).toUpper();
    QFont font;
    font.setBold(true);
    // At 64 pixels the letter is 40 pixels high.
    font.setPixelSize(size * 5 / 8);
    p.setFont(font);
    p.setPen(accent);
    p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, letter);
    return icon;
}

} // namespace kaldoria::mainwindow
