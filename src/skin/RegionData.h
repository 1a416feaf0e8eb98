#pragma once

#include "skin/TkucBackGround.h"

#include <QByteArray>
#include <QRegion>

#include <optional>

namespace kaldoria::skin {

// The largest size a window can have, which is Qt's widget size limit (2^24 - 1), spelled
// out so that the skin data needs no widget header. Region data coordinates beyond it are
// cut off, so that every rectangle's width and height fit in an int.
inline constexpr qint32 kLargestWindowCoordinate = (1 << 24) - 1;

// A window outline from region data as the skin stores it: a 32-byte header (header size
// 32, type 1 for rectangles, rectangle count, size of the rectangle part, bounding box)
// followed by the rectangles, each left, top, right, bottom as signed 32-bit little-endian
// integers, right and bottom exclusive. The outline is the union of the rectangles, each
// cut to the coordinates a window can have (plus or minus kLargestWindowCoordinate).
//
// No region (std::nullopt) when the data is empty or malformed, and also when it holds no
// pixel at all: such a window stays a plain rectangle instead of vanishing.
std::optional<QRegion> regionFromData(const QByteArray& data);

// The region data of an outline, one rectangle per band of the region, as a skin tool
// writes it.
QByteArray regionToData(const QRegion& region);

// The main window's outline from its background element.
inline std::optional<QRegion> GetRegion(const TkucBackGround& background) {
    return regionFromData(background.region);
}

} // namespace kaldoria::skin
