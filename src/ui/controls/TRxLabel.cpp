/*
 * Draws a label's text with an optional offset shadow and, for plain one-line text, cuts it with
 * "…" to fit the area inside the contents rectangle and margin. Painting and the tooltip handler
 * both go through shownText, so what is drawn and whether the whole text pops up always agree.
 * Rich text and wrapped text are left to QLabel's own drawing.
 */
#include "ui/controls/TRxLabel.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

namespace kaldoria::controls {

TRxLabel::TRxLabel(QWidget* parent) : QLabel(parent) {}

void TRxLabel::setShadowColor(const QColor& color) {
    FShadowColor = color;
    update();
}

void TRxLabel::setShadowSize(int size) {
    FShadowSize = size;
    update();
}

QRect TRxLabel::textArea() const {
    return contentsRect().adjusted(margin(), margin(), -margin(), -margin());
}

// Wrapped and rich text are returned whole, because eliding would cut them to one line; otherwise
// "…" replaces whatever overflows the text area's width.
QString TRxLabel::shownText() const {
    if (wordWrap() || textFormat() == Qt::RichText)
        return text();
    return fontMetrics().elidedText(text(), Qt::ElideRight, textArea().width());
}

void TRxLabel::paintEvent(QPaintEvent* event) {
    const QString shown = shownText();
    // QLabel draws it alone when there is nothing extra to draw: no shadow and no elision, no text
    // at all, or rich text.
    if ((FShadowSize <= 0 && shown == text()) || text().isEmpty() || textFormat() == Qt::RichText) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    const QRect area = textArea();
    const int flags = int(alignment()) | (wordWrap() ? int(Qt::TextWordWrap) : 0);
    if (FShadowSize > 0) {
        QPalette shadow = palette();
        shadow.setColor(QPalette::WindowText, FShadowColor);
        // The shadow goes first so the text is painted over it; with size 1 it sits one pixel
        // right and one down, with the shadow colour in place of the window-text colour.
        style()->drawItemText(&painter, area.translated(FShadowSize, FShadowSize), flags, shadow, isEnabled(), shown,
                              QPalette::WindowText);
    }
    style()->drawItemText(&painter, area, flags, palette(), isEnabled(), shown, QPalette::WindowText);
}

bool TRxLabel::event(QEvent* event) {
    // Only a label with no tooltip of its own and a cut text pops up the whole text; returning
    // true keeps QLabel from handling the event.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty() && shownText() != text()) {
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text(), this);
        return true;
    }
    return QLabel::event(event);
}

} // namespace kaldoria::controls
