// The screen's density, and the one factor that fits the window to it. The
// window's sizes are pixels as drawn at 96 dots per inch, its fonts points:
// on a denser screen the fonts grow, and every pixel size grows with them by
// the same factor, so that the user sees the same window, larger and
// sharper. Reading the density and the screen's work area is each
// platform's own (density_x11.cpp, density_win32.cpp); the bounds put on
// them, and the factor, are the same everywhere.
#pragma once

#include <algorithm>
#include <cmath>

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
// made, for a window of `width` by `height` pixels at 96 dots per inch.
// Never fails: without anything to read, it is 96. What it returns is
// always `usable` (below).
Reading read(Tk_Window main_window, int width, int height);

// Has the toolkit draw its fonts at `dpi`, Tk's scaling in dots per inch:
// on X, Xft would scale them by its own density as well, the Xft.dpi
// resource as set, whatever that says. Called for each window, before its
// fonts are made.
void draw_fonts_at(Tk_Window main_window, double dpi);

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

// The densities that real screens and desktop scales give. 72 is the
// coarsest any desktop reports (a point a pixel; Xft's own fallback
// before screens said better); 480 is the densest, the largest scale that
// desktops offer (500% on Windows, 5 times 96). Outside them a reading is
// a wrong setting, not a screen: 1 would give a window of 3 by 5 pixels,
// 9600 one that no screen holds.
constexpr int min_dpi = 72;
constexpr int max_dpi = 480;

// The room a window may take on a screen, in its pixels: what its panels
// and docks leave free.
struct WorkArea {
    int width, height;
};

// The density to draw at, from what the platform read: `dpi`, or the
// screen's own `screen_dpi` when that is no density at all (not a number,
// zero or less); brought into [min_dpi, max_dpi]; then lowered as far as a
// window of `width` by `height` pixels at 96 dots per inch needs to fit
// `area`, but not below min_dpi, where the window (248 by 356 pixels for
// the calculator's 330 by 475) is smaller than any screen of a desktop.
inline int usable(double dpi, double screen_dpi, int width, int height, WorkArea area) {
    const auto density = [](double d) { return std::isfinite(d) && d > 0; };
    const double read = density(dpi) ? dpi : density(screen_dpi) ? screen_dpi : Scale::base_dpi;
    int chosen = static_cast<int>(std::lround(std::clamp<double>(read, min_dpi, max_dpi)));
    if (area.width > 0 && area.height > 0) {
        while (chosen > min_dpi && (Scale(chosen)(width) > area.width ||
                                    Scale(chosen)(height) > area.height)) {
            --chosen;
        }
    }
    return chosen;
}

}  // namespace density
