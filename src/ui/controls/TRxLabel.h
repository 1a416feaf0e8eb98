#pragma once

#include <QColor>
#include <QLabel>

namespace kaldoria::controls {

// A text label that draws its text twice: first a shadow, offset down and to the right,
// then the text itself in the font colour (the palette's window-text colour). A one-line text
// wider than the label ends in "…", and its tooltip then shows the whole text.
class TRxLabel : public QLabel {
    Q_OBJECT
public:
    explicit TRxLabel(QWidget* parent = nullptr);

    QColor shadowColor() const { return FShadowColor; }
    void setShadowColor(const QColor& color);
    // Offset of the shadow in pixels; 0 draws no shadow.
    int shadowSize() const { return FShadowSize; }
    void setShadowSize(int size);

    // The text as drawn: the whole text, or its start ending in "…" when it does not fit.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    QRect textArea() const;

    QColor FShadowColor{0, 0, 0, 160};
    int FShadowSize = 1;
};

} // namespace kaldoria::controls
