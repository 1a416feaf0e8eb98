/*
 * Checks window outlines on a real X display by grabbing the screen where the test window sits and
 * comparing pixel colours with the window's fill. Each test skips unless the platform is xcb. It
 * fills a frameless window with one colour, applies a region or colour-key outline, shows the
 * window and waits a fixed time before grabbing. Pixels inside the outline must show the fill, and
 * pixels outside must not, because the desktop shows through there.
 */
#include "skin/RegionData.h"
#include "ui/skinapply/WindowOutline.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

using namespace kaldoria::skin;

// Outlines on a real display (run under xvfb-run): the screen shows exactly the pixels
// inside the outline and the desktop everywhere else.
namespace {

// Fixed top-left corner of every test window; a shot grabbed at this point has the same
// coordinates as the window itself.
constexpr QPoint kAt(100, 80);

QImage screenAt(const QRect& area) {
    // Window id 0 grabs from the whole desktop, so the image holds whatever is visible in `area`,
    // not only the test window's pixels.
    return QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
}

// A frameless window filled with one colour at a fixed place on the screen.
void showFilled(QWidget& window, const QSize& size, const QColor& color) {
    // Without a frame no decoration is drawn around the filled area.
    window.setWindowFlags(Qt::FramelessWindowHint);
    // Auto-fill paints the palette's Window colour over the whole widget; without it the colour
    // set below would never be drawn.
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, color);
    window.setPalette(palette);
    window.setGeometry(QRect(kAt, size));
}

} // namespace

TEST(OutlineOnScreen, RegionDataShowsTwoSeparateParts) {
    if (QGuiApplication::platformName() != u"xcb")
        GTEST_SKIP() << "needs a display (xvfb-run)";
    QWidget window;
    showFilled(window, QSize(200, 100), Qt::red);
    TkucBackGround background;
    // Two 60×80 parts span x 10..69 and x 120..179, both from y 10 to 89, which leaves the band x
    // 70..119 outside the outline.
    background.region = regionToData(QRegion(10, 10, 60, 80) + QRegion(120, 10, 60, 80));
    applyRegionOutline(window, background);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // A fixed wait after exposure, so the shaped window has been drawn before the grab.
    QTest::qWait(200);

    const QImage shot = screenAt(QRect(kAt, QSize(200, 100)));
    const QRgb red = qRgb(255, 0, 0);
    EXPECT_EQ(shot.pixel(20, 20), red);
    // The left part's last pixel: 10 + 60 - 1 and 10 + 80 - 1.
    EXPECT_EQ(shot.pixel(69, 89), red);
    EXPECT_EQ(shot.pixel(150, 50), red);
    EXPECT_NE(shot.pixel(90, 50), red); // between the parts: the desktop
    // One column past the left part's right edge.
    EXPECT_NE(shot.pixel(70, 50), red);
    // Above and to the left of both parts.
    EXPECT_NE(shot.pixel(5, 5), red);
}

TEST(OutlineOnScreen, ColorKeyOutlineCutsTheKeyPixels) {
    if (QGuiApplication::platformName() != u"xcb")
        GTEST_SKIP() << "needs a display (xvfb-run)";
    QImage image(120, 60, QImage::Format_RGB32);
    image.fill(qRgb(0, 0, 255));
    const QRgb key = qRgb(255, 0, 255);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 10; ++x)
            image.setPixel(x, y, key); // a key-coloured band on the left
    QWidget window;
    // The requested height of 200 is replaced by the image's height of 60, as checked below.
    showFilled(window, QSize(120, 200), Qt::black);
    QLabel picture(&window);
    picture.setPixmap(QPixmap::fromImage(image));
    picture.resize(image.size());
    applyColorKeyOutline(window, image);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(200);

    EXPECT_EQ(window.height(), 60);
    const QImage shot = screenAt(QRect(kAt, QSize(120, 60)));
    EXPECT_EQ(shot.pixel(10, 0), qRgb(0, 0, 255));
    EXPECT_EQ(shot.pixel(119, 59), qRgb(0, 0, 255));
    // Each key column must show the desktop instead of the key colour.
    for (int x = 0; x < 10; ++x)
        EXPECT_NE(shot.pixel(x, 30), key) << x;
}

TEST(OutlineOnScreen, SingleColourBackgroundShowsNothing) {
    if (QGuiApplication::platformName() != u"xcb")
        GTEST_SKIP() << "needs a display (xvfb-run)";
    QImage image(80, 40, QImage::Format_RGB32);
    // The whole image is one colour, and the test expects every sampled point (a corner, the
    // centre, the far corner) to show the desktop.
    image.fill(qRgb(0, 255, 0));
    QWidget window;
    showFilled(window, QSize(80, 40), Qt::green);
    applyColorKeyOutline(window, image);
    window.show();
    QTest::qWait(300);

    const QImage shot = screenAt(QRect(kAt, QSize(80, 40)));
    for (QPoint p : {QPoint(0, 0), QPoint(40, 20), QPoint(79, 39)})
        EXPECT_NE(shot.pixel(p), qRgb(0, 255, 0)) << p.x() << "," << p.y();
}
