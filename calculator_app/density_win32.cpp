// The density on Windows: the system's, which the program declares itself
// aware of (its manifest), so that Windows draws its pixels one for one
// instead of stretching a 96-dpi bitmap. Tk takes its scaling from the same
// figure. A monitor of another density is left to Windows' own scaling.
// The work area is the primary monitor's less the taskbar.
#include "calculator_app/density.h"

#include <windows.h>

namespace density {

Reading read(Tk_Window, int width, int height) {
    HDC screen = GetDC(nullptr);
    const int system_dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
    if (screen) ReleaseDC(nullptr, screen);
    RECT box{};
    WorkArea area{0, 0};
    if (SystemParametersInfoW(SPI_GETWORKAREA, 0, &box, 0)) {
        area = {box.right - box.left, box.bottom - box.top};
    }
    const int dpi = usable(system_dpi, Scale::base_dpi, width, height, area);
    return {dpi, dpi == system_dpi};
}

// Tk's fonts follow its scaling alone.
void draw_fonts_at(Tk_Window, double) {}

}  // namespace density
