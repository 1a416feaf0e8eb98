#include "ui/skinapply/WindowOutline.h"

#include "skin/ColorKeyOutline.h"
#include "skin/RegionData.h"

namespace kaldoria::skin {

// Region data is cut to exactly the window sizes the toolkit allows.
static_assert(kLargestWindowCoordinate == QWIDGETSIZE_MAX);

void setWindowOutline(QWidget& window, const std::optional<QRegion>& outline) {
    if (!outline) {
        window.clearMask();
        return;
    }
    if (outline->isEmpty()) {
        // An empty mask means "no mask" to the toolkit; a pixel outside the window keeps
        // every pixel of it hidden and deaf to the mouse.
        window.setMask(QRegion(-1, -1, 1, 1));
        return;
    }
    window.setMask(*outline);
}

void applyRegionOutline(QWidget& window, const TkucBackGround& background) {
    setWindowOutline(window, GetRegion(background));
}

void applyColorKeyOutline(QWidget& window, const QImage& background) {
    window.resize(window.width(), background.height());
    setWindowOutline(window, colorKeyOutline(background));
}

} // namespace kaldoria::skin
