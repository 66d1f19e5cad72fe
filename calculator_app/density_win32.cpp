// The density on Windows: the system's, which the program declares itself
// aware of (its manifest), so that Windows draws its pixels one for one
// instead of stretching a 96-dpi bitmap. Tk takes its scaling from the same
// figure. A monitor of another density is left to Windows' own scaling.
#include "calculator_app/density.h"

#include <windows.h>

namespace density {

Reading read(Tk_Window) {
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
    if (screen) ReleaseDC(nullptr, screen);
    return {dpi > 0 ? dpi : Scale::base_dpi, true};
}

}  // namespace density
