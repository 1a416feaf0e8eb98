#pragma once

#include <QtGlobal>

namespace kaldoria::platform {

// A write that did not fit on its disk: at least `bytesNeeded` more bytes were needed where
// `bytesFree` were free.
struct DiskShortage {
    qint64 bytesNeeded = 0;
    qint64 bytesFree = 0;
};

} // namespace kaldoria::platform
