// The density on X, as Xft reads it for the fonts it draws, and the work
// area that the desktop's window manager announces.
#include "calculator_app/density.h"
#include "calculator_app/x11_root_property.h"

#include <cstdlib>
#include <limits>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>

namespace density {

namespace {

// The room that the window manager leaves to windows (_NET_WORKAREA, its
// first desktop's: x, y, width, height), or else the whole screen.
WorkArea work_area(Display* display, int screen) {
    WorkArea area{DisplayWidth(display, screen), DisplayHeight(display, screen)};
    const Atom name = XInternAtom(display, "_NET_WORKAREA", True);
    if (name == None) return area;
    const std::vector<long> box =
        X11RootProperty(display, screen, name, 4, XA_CARDINAL).numbers();
    if (box.size() == 4 && box[2] > 0 && box[3] > 0) {
        area = {static_cast<int>(box[2]), static_cast<int>(box[3])};
    }
    return area;
}

}  // namespace

Reading read(Tk_Window main_window, int width, int height) {
    Display* display = Tk_Display(main_window);
    const int screen = Tk_ScreenNumber(main_window);
    // 1. The screen's own: its height in pixels over millimetres, as Xft
    // falls back to it.
    const int millimetres = DisplayHeightMM(display, screen);
    const double screen_dpi = millimetres > 0 ? DisplayHeight(display, screen) * 25.4 / millimetres
                                              : std::numeric_limits<double>::quiet_NaN();
    // 2. The Xft.dpi resource, before it: desktops set it for the scale the
    // user picks. Whatever it says, the fonts are drawn at the density
    // chosen here, given in pixels.
    double xft_dpi = std::numeric_limits<double>::quiet_NaN();
    if (const char* resource = XGetDefault(display, "Xft", "dpi")) {
        char* end = nullptr;
        const double dpi = std::strtod(resource, &end);
        if (end != resource) xft_dpi = dpi;
    }
    const int dpi = usable(xft_dpi, screen_dpi, width, height, work_area(display, screen));
    const bool from_screen = !(std::isfinite(xft_dpi) && xft_dpi > 0) &&
                             std::isfinite(screen_dpi) && dpi == std::lround(screen_dpi);
    return {dpi, from_screen};
}

// Xft's defaults for the display, as the Xft.* resources give them, with
// the density replaced: a size that Tk asks for then comes out as Tk
// measures it. The resources give each default for the first screen only
// (later ones fall back to their own density), so the density is given
// for every screen up to this one.
void draw_fonts_at(Tk_Window main_window, double dpi) {
    Display* display = Tk_Display(main_window);
    const int screen = Tk_ScreenNumber(main_window);
    FcPattern* defaults = FcPatternCreate();
    if (!defaults) return;
    XftDefaultSubstitute(display, screen, defaults);
    FcPatternDel(defaults, FC_DPI);
    for (int i = 0; i <= screen; ++i) FcPatternAddDouble(defaults, FC_DPI, dpi);
    XftDefaultSet(display, defaults);  // which takes the pattern
}

}  // namespace density
