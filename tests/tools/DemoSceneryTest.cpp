#include "demoskin/SceneryArt.h"

#include <QImage>

#include <gtest/gtest.h>

namespace kaldoria::pack::demoskin {

namespace {

QImage sky(int starCount, const QList<QRectF>& keepClear) {
    QImage image(400, 200, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    drawNightSky(p, QRectF(image.rect()), starCount, 7, keepClear);
    return image;
}

} // namespace

// No star falls on or next to any line of text, however many there are: one beside a letter
// reads as part of it. The second line lies just below the first, where a star kept off the
// first must not end up either.
TEST(DemoSceneryTest, StarsKeepClearOfEveryLineOfText) {
    const QList<QRectF> lines = {QRectF(60, 40, 280, 30), QRectF(120, 78, 160, 14)};
    const QImage starry = sky(3000, lines);
    const QImage bare = sky(0, {});
    int starsDrawn = 0;
    for (int y = 0; y < bare.height(); ++y) {
        for (int x = 0; x < bare.width(); ++x) {
            const bool star = starry.pixel(x, y) != bare.pixel(x, y);
            starsDrawn += star;
            for (const QRectF& line : lines) {
                if (line.adjusted(-6, -6, 6, 6).contains(QPointF(x + 0.5, y + 0.5))) {
                    EXPECT_FALSE(star) << "a star at " << x << "," << y;
                }
            }
        }
    }
    EXPECT_GT(starsDrawn, 1000) << "the rest of the sky has its stars";
}

} // namespace kaldoria::pack::demoskin
