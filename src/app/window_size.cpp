/*
 * Computes the main window's geometry from the screen size alone, and whether it opens maximised.
 */
#include "app/window_size.h"

namespace sornela::app {

namespace {

// Thresholds are tested from the widest down, so the first match decides.
double width_share(int screen_width) {
    if (screen_width >= 3840) return 0.48;
    if (screen_width >= 2560) return 0.59;
    if (screen_width >= 1920) return 0.65;
    if (screen_width >= 1600) return 0.75;
    if (screen_width >= 1024) return 0.85;
    return 1.0;
}

}  // namespace

// A 1920x1080 screen gives 1248x864 at (336, 108).
WindowGeometry window_geometry(int screen_width, int screen_height) {
    const int width = static_cast<int>(width_share(screen_width) * screen_width);
    const int height = static_cast<int>(0.8 * screen_height);
    return {(screen_width - width) / 2, (screen_height - height) / 2, width, height};
}

bool opens_maximised(int screen_width, int screen_height) {
    // One short side is enough: 1920x700 opens maximised.
    return screen_width < kSmallScreenWidth || screen_height < kSmallScreenHeight;
}

}  // namespace sornela::app
