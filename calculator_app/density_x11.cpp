// The density on X, as Xft reads it for the fonts it draws.
#include "calculator_app/density.h"

#include <cmath>
#include <cstdlib>

#include <X11/Xlib.h>

namespace density {

Reading read(Tk_Window main_window) {
    Display* display = Tk_Display(main_window);
    const int screen = Tk_ScreenNumber(main_window);
    // 1. The Xft.dpi resource: desktops set it for the scale the user picks,
    // and Xft draws the fonts at it, whatever the screen says.
    if (const char* resource = XGetDefault(display, "Xft", "dpi")) {
        char* end = nullptr;
        const double dpi = std::strtod(resource, &end);
        if (end != resource && dpi >= 1 && dpi <= 100 * Scale::base_dpi) {
            return {static_cast<int>(std::lround(dpi)), false};
        }
    }
    // 2. Otherwise the screen's own: its height in pixels over millimetres,
    // as Xft falls back to it.
    const int millimetres = DisplayHeightMM(display, screen);
    if (millimetres <= 0) return {Scale::base_dpi, true};
    const double dpi = DisplayHeight(display, screen) * 25.4 / millimetres;
    return {static_cast<int>(std::lround(dpi)), true};
}

}  // namespace density
