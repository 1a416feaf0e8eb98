/*
 * Paints a push button from one image per state in place of the toolkit's own look. setPlates
 * stores the images and the caption colour. paintEvent has plateForState pick the image for the
 * current state, has stretchPlate fit it to the widget's size, and draws the caption and the focus
 * frame over it. A button with no normal image paints as a plain QPushButton.
 */
#include "ui/settings/PlateButton.h"

#include <QPainter>

namespace kaldoria::settings {

void PlateButton::setPlates(Plates plates, const QColor& caption) {
    m_plates = std::move(plates);
    m_caption = caption;
    // Hover makes the widget repaint when the mouse enters or leaves it, so the hover plate shows
    // and goes without a click.
    setAttribute(Qt::WA_Hover);
    update();
}

QImage PlateButton::stretchPlate(const QImage& plate, QSize size) {
    if (plate.isNull() || size.isEmpty())
        return QImage();
    const QImage scaled = plate.scaledToHeight(size.height(), Qt::SmoothTransformation);
    // Width of each kept end. For example, a 30-pixel-high button with a plate scaled to 120×30
    // gives min(15, 30) = 15.
    const int end = std::min(size.height() / 2, scaled.width() / 4);
    if (end < 1 || size.width() < 2 * end + 1)
        return plate.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    const int h = size.height();
    p.drawImage(QRect(0, 0, end, h), scaled, QRect(0, 0, end, h));
    // The middle stretches the single column at x = end across the rest of the width.
    p.drawImage(QRect(end, 0, size.width() - 2 * end, h), scaled, QRect(end, 0, 1, h));
    p.drawImage(QRect(size.width() - end, 0, end, h), scaled, QRect(scaled.width() - end, 0, end, h));
    return out;
}

const QImage& PlateButton::plateForState() const {
    const QImage* chosen = &m_plates.normal;
    if (!isEnabled())
        chosen = &m_plates.disabled;
    else if (isDown())
        chosen = &m_plates.pressed;
    else if (underMouse())
        chosen = &m_plates.hover;
    return chosen->isNull() ? m_plates.normal : *chosen;
}

void PlateButton::paintEvent(QPaintEvent* event) {
    if (!hasPlates()) {
        QPushButton::paintEvent(event);
        return;
    }
    QPainter p(this);
    p.drawImage(0, 0, stretchPlate(plateForState(), size()));
    p.setPen(m_caption);
    p.setFont(font());
    // Moving the caption one pixel down while pressed makes it look pushed in.
    p.drawText(rect().translated(0, isDown() ? 1 : 0), Qt::AlignCenter, text());
    if (hasFocus()) {
        // The keyboard focus: a dashed frame in the caption's colour inside the plate.
        p.setPen(QPen(m_caption, 1, Qt::DashLine));
        p.drawRect(rect().adjusted(4, 4, -5, -5));
    }
}

} // namespace kaldoria::settings
