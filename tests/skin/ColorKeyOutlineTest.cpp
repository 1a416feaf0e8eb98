/*
 * Tests colorKeyOutline, which gives the region of an image's pixels whose colour differs from the
 * top-left pixel's. A slow per-pixel reference is compared against it on drawn shapes.
 */
#include "skin/ColorKeyOutline.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace kaldoria::skin;

namespace {

// The outline computed the slow way: one pixel at a time.
QRegion referenceOutline(const QImage& img) {
    QRegion region(0, 0, img.width(), img.height());
    // The key is the top-left pixel's RGB. Alpha is masked off, so only colour decides.
    const QRgb key = img.pixel(0, 0) & 0xFFFFFF;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) & 0xFFFFFF) == key)
                region -= QRect(x, y, 1, 1);
    return region;
}

} // namespace

TEST(ColorKeyOutline, CornersCutAndSingleColour) {
    QImage img(6, 4, QImage::Format_RGB32);
    img.fill(qRgb(10, 20, 30));
    const QRgb key = qRgb(255, 0, 255);
    for (QPoint p : {QPoint(0, 0), QPoint(5, 0), QPoint(0, 3), QPoint(5, 3)})
        img.setPixel(p, key);
    // Matching is exact: (255,0,254) differs from the key in one channel and stays in the outline.
    img.setPixel(2, 1, qRgb(255, 0, 254)); // one unit off the key: kept

    QRegion expected(0, 0, 6, 4);
    for (QPoint p : {QPoint(0, 0), QPoint(5, 0), QPoint(0, 3), QPoint(5, 3)})
        expected -= QRect(p, QSize(1, 1));
    EXPECT_EQ(colorKeyOutline(img), expected);
    EXPECT_FALSE(colorKeyOutline(img).contains(QPoint(0, 0)));

    QImage plain(20, 10, QImage::Format_RGB32);
    plain.fill(qRgb(1, 2, 3));
    // Every pixel equals the key, so nothing is left.
    EXPECT_TRUE(colorKeyOutline(plain).isEmpty());

    // A null image also gives an empty region.
    EXPECT_TRUE(colorKeyOutline(QImage()).isEmpty());
}

TEST(ColorKeyOutline, MatchesThePixelByPixelOutline) {
    QImage img(64, 48, QImage::Format_RGB32);
    img.fill(qRgb(0, 255, 0));
    QPainter painter(&img);
    // Antialiasing blends the edge pixels into many shades, so the outline's border is irregular.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(40, 40, 80));
    painter.setPen(QColor(200, 180, 90));
    painter.drawRoundedRect(QRectF(2.5, 3.5, 58, 40), 12, 12);
    // The hole has the key colour, so the region must exclude it from inside the shape.
    painter.fillRect(20, 20, 10, 4, QColor(0, 255, 0)); // a hole
    painter.end();
    EXPECT_EQ(colorKeyOutline(img), referenceOutline(img));

    // Other image formats compare by colour as well.
    const QImage argb = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The premultiplied copy is fully opaque, so its colours match the RGB32 pixels and it must
    // give the same outline.
    EXPECT_EQ(colorKeyOutline(argb), referenceOutline(img));
}
