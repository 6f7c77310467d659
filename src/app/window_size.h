#pragma once

namespace sornela::app {

struct WindowGeometry {
    int x, y, width, height;
    bool operator==(const WindowGeometry&) const = default;
};

//! The main window's size and place on a screen of the given size: a share of the width that
//! falls as screens grow, 80% of the height, centred.
WindowGeometry window_geometry(int screen_width, int screen_height);

}  // namespace sornela::app
