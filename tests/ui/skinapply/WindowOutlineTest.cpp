/*
 * Checks applyRegionOutline and applyColorKeyOutline without a screen grab by comparing the mask
 * they set on a widget with an expected region. In the region case, clicks sent to the parent's
 * window show that mouse input inside the parts reaches the shaped child, while input in the gaps
 * falls through to the widget behind. PressLog counts presses so each click can be traced to the
 * widget that took it.
 */
#include "ui/skinapply/WindowOutline.h"
#include "skin/RegionData.h"

#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

using namespace kaldoria::skin;

namespace {

// Remembers which widget received a mouse press.
class PressLog : public QWidget {
public:
    using QWidget::QWidget;
    // Presses received by this widget itself.
    int presses = 0;

protected:
    // Not calling the base handler leaves the event accepted, so a press taken here never reaches
    // the parent.
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

} // namespace

TEST(WindowOutline, TwoSeparateRectanglesShapeTheWindowAndItsMouseInput) {
    const QRect left(10, 10, 40, 30);
    const QRect right(70, 10, 40, 30);
    TkucBackGround background;
    // The left part spans x 10..49 and the right part x 70..109, both from y 10 to 39.
    background.region = regionToData(QRegion(left) + QRegion(right));

    // The shaped window stands in front of what lies behind it.
    PressLog behind;
    behind.resize(200, 100);
    // As a child of `behind`, it gets clicks on `behind`'s window only where its mask lets them
    // in.
    auto* window = new PressLog(&behind);
    window->resize(120, 50);
    applyRegionOutline(*window, background);
    EXPECT_EQ(window->mask(), QRegion(left) + QRegion(right));
    behind.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&behind));

    // Inside the left part.
    QTest::mouseClick(behind.windowHandle(), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(window->presses, 1);
    QTest::mouseClick(behind.windowHandle(), Qt::LeftButton, {}, QPoint(60, 20)); // between the parts
    EXPECT_EQ(window->presses, 1);
    EXPECT_EQ(behind.presses, 1);
    // Inside the right part, near its bottom edge.
    QTest::mouseClick(behind.windowHandle(), Qt::LeftButton, {}, QPoint(100, 35));
    EXPECT_EQ(window->presses, 2);
    QTest::mouseClick(behind.windowHandle(), Qt::LeftButton, {}, QPoint(5, 5)); // outside both
    EXPECT_EQ(behind.presses, 2);
}

TEST(WindowOutline, NoRegionDataMakesAShapedWindowAPlainRectangleAgain) {
    QWidget window;
    window.resize(50, 50);
    window.setMask(QRegion(0, 0, 5, 5));
    // A background without region data clears an existing mask.
    applyRegionOutline(window, TkucBackGround{});
    EXPECT_TRUE(window.mask().isEmpty());
}

TEST(WindowOutline, ColorKeyOutlineTakesTheBitmapsHeightAndCutsTheKeyPixels) {
    QImage img(6, 4, QImage::Format_RGB32);
    img.fill(qRgb(10, 20, 30));
    QRegion expected(0, 0, 6, 4);
    // Each corner of the 6×4 image becomes the key colour, and a 1×1 square is cut from the
    // expected mask at that corner.
    for (QPoint p : {QPoint(0, 0), QPoint(5, 0), QPoint(0, 3), QPoint(5, 3)}) {
        img.setPixel(p, qRgb(255, 0, 255));
        expected -= QRect(p, QSize(1, 1));
    }

    QWidget window;
    // The width stays at 300; only the height follows the bitmap.
    window.resize(300, 10);
    applyColorKeyOutline(window, img);
    EXPECT_EQ(window.size(), QSize(300, 4));
    EXPECT_EQ(window.mask(), expected);

    QImage plain(20, 10, QImage::Format_RGB32);
    plain.fill(qRgb(1, 2, 3));
    applyColorKeyOutline(window, plain);
    EXPECT_FALSE(window.mask().isEmpty());
    // An empty mask would mean no mask at all, so "nothing" is a non-empty mask lying wholly
    // outside the window's rectangle.
    EXPECT_TRUE(window.mask().intersected(window.rect()).isEmpty()); // nothing drawn, no mouse
}
