// The screen's density, and the one factor that fits the window to it. The
// window's sizes are pixels as drawn at 96 dots per inch, its fonts points:
// on a denser screen the fonts grow, and every pixel size grows with them by
// the same factor, so that the user sees the same window, larger and
// sharper. Reading the density is each platform's own (density_x11.cpp,
// density_win32.cpp); the factor is the same everywhere.
#pragma once

#include <tk.h>

namespace density {

// The density, in dots per inch, of the pixels that the window's fonts are
// drawn in.
struct Reading {
    int dpi;
    // Whether this is the screen's own density, which Tk's scaling (its
    // pixels per point) already follows; otherwise Tk has to be told.
    bool from_screen;
};

// Reads it for the screen of Tk's main window, before any widget or font is
// made. Never fails: without anything to read, it is 96.
Reading read(Tk_Window main_window);

// Pixel sizes as drawn at 96 dots per inch, scaled to a density: each size
// rounded on its own, half up, in integers, so that at 96 every size stays
// exactly what it was.
class Scale {
public:
    static constexpr int base_dpi = 96;

    explicit constexpr Scale(int dpi) : dpi_(dpi) {}

    constexpr int operator()(int pixels) const { return (pixels * dpi_ + base_dpi / 2) / base_dpi; }

    // False at 96 dots per inch, where nothing changes.
    constexpr bool scaled() const { return dpi_ != base_dpi; }

    int dpi() const { return dpi_; }

private:
    int dpi_;
};

}  // namespace density
