#pragma once

namespace sornela::app {

struct WindowGeometry {
    int x, y, width, height;
    bool operator==(const WindowGeometry&) const = default;
};

//! The main window's size and place on a screen of the given size: a share of the width that
//! falls as screens grow, 80% of the height, centred.
WindowGeometry window_geometry(int screen_width, int screen_height);

//! The smallest screen on which the window opens at its own size; on a smaller one the steps of
//! most tabs would not show without scrolling, and it opens maximised (its own size is then the
//! one it returns to).
inline constexpr int kSmallScreenWidth = 1280;
inline constexpr int kSmallScreenHeight = 720;
bool opens_maximised(int screen_width, int screen_height);

}  // namespace sornela::app
