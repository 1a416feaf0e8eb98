/*
 * Paints the scenery pieces that both windows use: the sky, the moon, mountains with a castle,
 * stone speckle, dividers, gems and panels. Each function sets the pen and brush it needs and
 * leaves them changed, so a caller must set its own before drawing anything more. The random
 * pieces take a seed for their own QRandomGenerator, so the same seed paints the same picture on
 * each run. drawDivider puts a gem in its middle through drawGem.
 */
#include "demoskin/SceneryArt.h"

#include "demoskin/DemoTheme.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

namespace kaldoria::pack::demoskin {

using namespace theme;

namespace {
// How far a star keeps from text: nearer, it reads as an accent or a dot of a letter.
constexpr qreal kTextMargin = 8;
} // namespace

void drawNightSky(QPainter& p, const QRectF& area, int starCount, quint32 seed, const QList<QRectF>& keepClear) {
    // The top colour, a violet band at 70 % of the height, then the horizon colour at the bottom.
    QLinearGradient sky(area.topLeft(), area.bottomLeft());
    sky.setColorAt(0, kNightTop);
    sky.setColorAt(0.7, QColor(30, 28, 66));
    sky.setColorAt(1, kNightHorizon);
    p.fillRect(area, sky);
    QRandomGenerator random(seed);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < starCount; ++i) {
        // Stars fall only in the top 80 % of the area; random.bounded on a double gives a value
        // from 0 up to, but not including, its bound.
        const QPointF at(area.left() + random.bounded(area.width()), area.top() + random.bounded(area.height() * 0.8));
        // The radius runs from 0.4 up to 1.6.
        const qreal r = 0.4 + random.bounded(1.2);
        // Example: r = 1.5 has a halo of 4.5, so each text box is grown by 12.5 on every side; r =
        // 1.0 grows it by 9.
        const qreal reach = (r > 1.4 ? r * 3 : r) + kTextMargin; // with its halo
        // Alpha runs from 90 to 254.
        const int alpha = 90 + int(random.bounded(165));
        // A star that lands too close to any keep-clear box is skipped, so fewer than starCount
        // stars may be drawn.
        if (std::ranges::any_of(keepClear, [&](const QRectF& text) {
                return text.adjusted(-reach, -reach, reach, reach).contains(at);
            }))
            continue;
        // About one star in five is bluish; the rest are warm white.
        p.setBrush(random.bounded(5) == 0 ? QColor(190, 220, 255, alpha) : QColor(255, 250, 235, alpha));
        p.drawEllipse(at, r, r);
        // Only the larger stars get a faint halo three times their radius.
        if (r > 1.4) {
            p.setBrush(QColor(255, 255, 255, 30));
            p.drawEllipse(at, r * 3, r * 3);
        }
    }
}

void drawMoon(QPainter& p, const QPointF& centre, qreal radius) {
    // A soft glow four times the radius, fading to transparent, goes under the disc.
    QRadialGradient glow(centre, radius * 4);
    glow.setColorAt(0, QColor(255, 240, 200, 90));
    glow.setColorAt(0.35, QColor(200, 180, 255, 35));
    glow.setColorAt(1, QColor(120, 100, 200, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(centre, radius * 4, radius * 4);
    // The disc's gradient centre is shifted up and left by a third of the radius, which lights
    // that side.
    QRadialGradient disc(centre - QPointF(radius / 3, radius / 3), radius * 1.4);
    disc.setColorAt(0, QColor(255, 250, 232));
    disc.setColorAt(1, QColor(226, 208, 168));
    p.setBrush(disc);
    p.drawEllipse(centre, radius, radius);
    p.setBrush(QColor(190, 170, 130, 70));
    // The craters are placed and sized in pixels and do not scale with radius.
    p.drawEllipse(centre + QPointF(-7, 5), 6, 5);
    p.drawEllipse(centre + QPointF(8, -6), 4, 4);
    p.drawEllipse(centre + QPointF(5, 10), 3, 3);
}

namespace {

// A mountain range: a ridge line made of a few sine waves, filled down to the bottom.
QPainterPath ridge(const QRectF& area, qreal height, qreal phase, qreal roughness) {
    QPainterPath path(area.bottomLeft());
    // Samples every 8 pixels and goes one step past the right edge so the ridge reaches it.
    for (qreal x = area.left(); x <= area.right() + 8; x += 8) {
        const qreal t = x / area.width();
        // The factors add up to at most 0.92 plus roughness and at least 0.18 minus roughness.
        // With height 50 and roughness 0.05, the ridge rises between 6.5 and 48.5 pixels above the
        // bottom.
        const qreal h = height * (0.55 + 0.25 * std::sin(t * 6.3 + phase) + 0.12 * std::sin(t * 17 + phase * 2) +
                                  roughness * std::sin(t * 53 + phase * 3));
        path.lineTo(x, area.bottom() - h);
    }
    // Closing through the bottom corners fills the shape down to the area's bottom.
    path.lineTo(area.bottomRight());
    path.closeSubpath();
    return path;
}

void drawCastle(QPainter& p, const QPointF& base, const QColor& stone) {
    QPainterPath castle;
    // Each tower is a rectangle rising from base, topped every 4 pixels by a 2.5-pixel-wide,
    // 3-pixel-tall merlon.
    auto tower = [&](qreal x, qreal w, qreal h) {
        castle.addRect(QRectF(base.x() + x, base.y() - h, w, h));
        for (qreal cx = x; cx < x + w - 2; cx += 4)
            castle.addRect(QRectF(base.x() + cx, base.y() - h - 3, 2.5, 3));
    };
    tower(0, 14, 44);
    tower(12, 36, 26);
    tower(46, 12, 52);
    tower(56, 30, 22);
    tower(84, 10, 36);
    // A spire on the keep.
    QPainterPath spire;
    // The spire stands on the tallest tower (offset 46, 52 pixels high) and rises 22 pixels above
    // it.
    spire.moveTo(base.x() + 45, base.y() - 52);
    spire.lineTo(base.x() + 52, base.y() - 74);
    spire.lineTo(base.x() + 59, base.y() - 52);
    spire.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(stone);
    // The towers and spire are filled once, as a single shape.
    p.drawPath(castle.united(spire));
    p.setBrush(QColor(255, 200, 90, 220));
    // Lit windows, each a 2.5 by 4 rectangle whose top-left corner sits at the given offset from
    // base.
    for (QPointF w :
         {QPointF(5, -34), QPointF(50, -40), QPointF(52, -28), QPointF(24, -16), QPointF(70, -14), QPointF(88, -26)})
        p.drawRect(QRectF(base + w, QSizeF(2.5, 4)));
}

} // namespace

void drawMountains(QPainter& p, const QRectF& area) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(62, 52, 118, 220));
    // Ranges are drawn back to front, each one lower than the last. The castle stands halfway up
    // the area and is drawn after the far range and before the middle one, so the middle range
    // covers its foot.
    p.drawPath(ridge(area, area.height() * 0.95, 0.7, 0.03));
    drawCastle(p, QPointF(area.left() + 34, area.bottom() - area.height() * 0.5), QColor(34, 30, 70));
    p.setBrush(QColor(36, 32, 76));
    p.drawPath(ridge(area, area.height() * 0.62, 2.1, 0.04));
    QLinearGradient near(area.topLeft(), area.bottomLeft());
    near.setColorAt(0, QColor(22, 22, 46));
    near.setColorAt(1, kStoneDark);
    p.setBrush(near);
    p.drawPath(ridge(area, area.height() * 0.36, 4.0, 0.05));
}

void drawStoneGrain(QPainter& p, const QRectF& area, quint32 seed) {
    QRandomGenerator random(seed);
    p.setPen(Qt::NoPen);
    // One speck per 40 square pixels: an area of 100 by 40 gets 100 specks.
    const int count = int(area.width() * area.height() / 40);
    for (int i = 0; i < count; ++i) {
        const QPointF at(area.left() + random.bounded(area.width()), area.top() + random.bounded(area.height()));
        // Half the specks are a faint light and half a faint dark, each 1 or 2 pixels wide.
        p.setBrush(random.bounded(2) ? QColor(255, 255, 255, 6) : QColor(0, 0, 0, 18));
        p.drawRect(QRectF(at, QSizeF(1 + random.bounded(2), 1)));
    }
}

void drawDivider(QPainter& p, qreal left, qreal right, qreal y) {
    const qreal mid = (left + right) / 2;
    QLinearGradient line(left, y, right, y);
    // Fades from transparent at both ends to gold in the middle.
    line.setColorAt(0, QColor(222, 170, 74, 0));
    line.setColorAt(0.5, kGold);
    line.setColorAt(1, QColor(222, 170, 74, 0));
    p.setPen(QPen(QBrush(line), 1.2));
    // The line leaves a 20-pixel gap around the middle for the size-6 gem.
    p.drawLine(QPointF(left, y), QPointF(mid - 10, y));
    p.drawLine(QPointF(mid + 10, y), QPointF(right, y));
    drawGem(p, QPointF(mid, y), 6);
}

void drawGem(QPainter& p, const QPointF& c, qreal size) {
    QPainterPath diamond;
    diamond.moveTo(c.x(), c.y() - size);
    // The diamond is 0.8 times as wide as it is tall; its gold edge is a sixth of size thick but
    // never thinner than 1.
    diamond.lineTo(c.x() + size * 0.8, c.y());
    diamond.lineTo(c.x(), c.y() + size);
    diamond.lineTo(c.x() - size * 0.8, c.y());
    diamond.closeSubpath();
    QLinearGradient gem(c.x() - size, c.y() - size, c.x() + size, c.y() + size);
    gem.setColorAt(0, QColor(170, 255, 245));
    gem.setColorAt(0.5, kTeal);
    gem.setColorAt(1, QColor(20, 90, 110));
    p.setBrush(gem);
    p.setPen(QPen(kGold, std::max<qreal>(1.0, size / 6)));
    p.drawPath(diamond);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 150));
    // A small highlight up and to the left of the centre.
    p.drawEllipse(QPointF(c.x() - size * 0.2, c.y() - size * 0.35), size * 0.16, size * 0.16);
}

void drawPanel(QPainter& p, const QRectF& rect, qreal radius) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 80));
    // A shadow 3 pixels lower, drawn first so the panel covers all of it but its lower edge.
    p.drawRoundedRect(rect.translated(0, 3), radius, radius);
    QLinearGradient fill(rect.topLeft(), rect.bottomLeft());
    fill.setColorAt(0, QColor(16, 22, 44, 235));
    fill.setColorAt(1, QColor(8, 11, 24, 235));
    p.setBrush(fill);
    p.setPen(QPen(QColor(222, 170, 74, 170), 1.2));
    p.drawRoundedRect(rect, radius, radius);
    p.setPen(QPen(QColor(255, 255, 255, 18), 1));
    p.setBrush(Qt::NoBrush);
    // An inner highlight 3 pixels in, with the radius reduced by 3 so its corners follow the outer
    // ones.
    p.drawRoundedRect(rect.adjusted(3, 3, -3, -3), radius - 3, radius - 3);
}

} // namespace kaldoria::pack::demoskin
