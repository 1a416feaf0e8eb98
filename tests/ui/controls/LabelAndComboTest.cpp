#include "ui/controls/TElComboBox.h"
#include "ui/controls/TRxLabel.h"

#include <QApplication>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

using namespace kaldoria::controls;

namespace {

int countColour(const QImage& img, QRgb color) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += img.pixel(x, y) == color;
    return n;
}

} // namespace

TEST(TRxLabel, DrawsTheShadowUnderTheText) {
    TRxLabel label;
    label.setText(u"Kaldoria"_qs);
    QFont font = label.font();
    font.setPixelSize(24);
    label.setFont(font);
    label.setAutoFillBackground(true);
    QPalette palette = label.palette();
    palette.setColor(QPalette::Window, Qt::black);
    palette.setColor(QPalette::WindowText, Qt::green);
    label.setPalette(palette);
    label.setShadowColor(Qt::red);
    label.setShadowSize(2);
    label.resize(200, 40);
    QImage img = label.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_GT(countColour(img, qRgb(255, 0, 0)), 20);
    EXPECT_GT(countColour(img, qRgb(0, 255, 0)), 20);

    label.setShadowSize(0);
    img = label.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(countColour(img, qRgb(255, 0, 0)), 0);
}

// A line wider than the label ends in "…" and the tooltip gives it whole; a line that fits
// is drawn as it is and has no tooltip of its own.
TEST(TRxLabel, CutsALongLineWithAnEllipsisAndShowsItWholeAsTooltip) {
    TRxLabel label;
    label.resize(120, 20);
    const QString longLine =
        u"Gesamt: 173 Datei(en) konnten nicht aktualisiert werden. Bitte später erneut versuchen."_qs;
    label.setText(longLine);
    EXPECT_TRUE(label.shownText().endsWith(QChar(0x2026))) << label.shownText().toStdString();
    EXPECT_LE(label.fontMetrics().horizontalAdvance(label.shownText()), 120);
    label.show();
    QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), label.mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(&label, &help);
    EXPECT_EQ(QToolTip::text(), longLine);
    QToolTip::hideText();

    label.setText(u"Total: 42%"_qs);
    EXPECT_EQ(label.shownText(), u"Total: 42%"_qs);
}

TEST(TElComboBox, FlatFieldWithItsBorderFaceColour) {
    TElComboBox box;
    box.addItem(u"English"_qs);
    QPalette palette = box.palette();
    palette.setColor(QPalette::Base, QColor(10, 20, 30));
    box.setPalette(palette);
    box.setBorderColorFace(QColor(255, 0, 0));
    box.resize(150, 24);
    const QImage img = box.grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (QPoint p : {QPoint(0, 0), QPoint(149, 0), QPoint(0, 23), QPoint(149, 23), QPoint(75, 0)})
        EXPECT_EQ(img.pixel(p), qRgb(255, 0, 0)) << p.x() << "," << p.y();
    EXPECT_EQ(img.pixel(2, 2), qRgb(10, 20, 30));
}

// With the keyboard focus the box's border is drawn in the text colour, two pixels wide.
TEST(TElComboBox, FocusIsShownByTheBorder) {
    QWidget window;
    auto* box = new TElComboBox(&window);
    box->addItem(u"English"_qs);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, QColor(10, 20, 30));
    palette.setColor(QPalette::Text, QColor(250, 240, 200));
    box->setPalette(palette);
    box->setBorderColorFace(QColor(255, 0, 0));
    box->resize(150, 24);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    box->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(box->hasFocus());
    const QImage img = box->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(img.pixel(0, 12), qRgb(250, 240, 200));
    EXPECT_EQ(img.pixel(1, 12), qRgb(250, 240, 200));
    EXPECT_EQ(img.pixel(3, 3), qRgb(10, 20, 30));
}
