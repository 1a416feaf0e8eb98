/*
 * Tests reading a skin's binary region data into a QRegion and writing a region back. Malformed,
 * empty, oversized and out-of-range input is fed to regionFromData.
 */
#include "skin/RegionData.h"

#include <QList>
#include <QtEndian>

#include <gtest/gtest.h>

#include <limits>
#include <numeric>

using namespace kaldoria::skin;

namespace {

// Region data as the skin stores it: header, then left, top, right, bottom per rectangle.
QByteArray regionData(const QList<QRect>& rects, quint32 headerSize = 32, quint32 type = 1) {
    // Eight little-endian 32-bit header fields take 32 bytes: header size, type, count, byte size,
    // then the bounding box.
    QByteArray data;
    auto put = [&](qint32 v) {
        char bytes[4];
        qToLittleEndian(v, bytes);
        data.append(bytes, 4);
    };
    const QRect bound = std::accumulate(rects.begin(), rects.end(), QRect(), [](QRect a, QRect b) { return a | b; });
    put(qint32(headerSize));
    put(qint32(type));
    put(qint32(rects.size()));
    put(qint32(rects.size() * 16));
    // Right and bottom are stored exclusive: QRect(10,10,40,30) stores 10, 10, 50, 40.
    for (qint32 v : {bound.left(), bound.top(), bound.right() + 1, bound.bottom() + 1})
        put(v);
    for (const QRect& r : rects)
        for (qint32 v : {r.left(), r.top(), r.right() + 1, r.bottom() + 1})
            put(v);
    return data;
}

} // namespace

TEST(RegionData, TwoSeparateRectanglesGiveTheirUnionAndTheSameDataBack) {
    const QRect left(10, 10, 40, 30);
    const QRect right(70, 10, 40, 30);
    TkucBackGround background;
    background.region = regionData({left, right});
    ASSERT_TRUE(GetRegion(background).has_value());
    EXPECT_EQ(*GetRegion(background), QRegion(left) + QRegion(right));
    // The header and bounding box that regionToData writes must equal the helper's byte for byte.
    EXPECT_EQ(regionToData(QRegion(left) + QRegion(right)), background.region);
}

TEST(RegionData, MalformedOrEmptyDataGivesNoRegion) {
    const QByteArray good = regionData({QRect(0, 0, 10, 10)});
    struct Case {
        const char* what;
        QByteArray data;
    } cases[] = {
        {"empty", QByteArray()},
        {"short header", good.left(31)},
        {"header size", regionData({QRect(0, 0, 10, 10)}, 40)},
        {"type", regionData({QRect(0, 0, 10, 10)}, 32, 2)},
        {"rectangles cut off", good.left(good.size() - 1)},
        {"no rectangles", regionData({})},
        {"only inverted rectangles", regionData({QRect(QPoint(10, 10), QPoint(5, 5))})},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(regionFromData(c.data).has_value()) << c.what;

    QByteArray huge = good;
    // Byte 8 is the count field. The claimed rectangles far outrun the data and must be refused.
    qToLittleEndian<qint32>(-1, huge.data() + 8); // a count of 2^32 - 1
    EXPECT_FALSE(regionFromData(huge).has_value());
    EXPECT_TRUE(regionFromData(good + QByteArray(7, 'x')).has_value()); // trailing bytes are harmless

    // A rectangle wider than an int can count is cut to the largest window, not wrapped
    // (WindowOutline.cpp checks when it compiles that this is the toolkit's own limit).
    QByteArray wide = good;
    // Byte 32 is the first rectangle's left edge, and byte 40 is its exclusive right edge.
    qToLittleEndian<qint32>(std::numeric_limits<qint32>::min(), wide.data() + 32);
    qToLittleEndian<qint32>(std::numeric_limits<qint32>::max(), wide.data() + 40);
    const std::optional<QRegion> cut = regionFromData(wide);
    ASSERT_TRUE(cut.has_value());
    // The top and bottom from QRect(0,0,10,10) stay 0 and 9 inclusive. Only the horizontal edges
    // are clamped, and the exclusive right becomes kLargestWindowCoordinate - 1 inclusive.
    EXPECT_EQ(cut->boundingRect(),
              QRect(QPoint(-kLargestWindowCoordinate, 0), QPoint(kLargestWindowCoordinate - 1, 9)));
    // The clamped region survives writing and reading again unchanged.
    EXPECT_EQ(regionFromData(regionToData(*cut)), cut);
}
