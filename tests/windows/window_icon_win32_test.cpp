// The calculator window's icon on Windows, read back from the system: Tk
// gives its windows the icon resource that the program carries, the
// calculator's drawing at the size Windows asks for.
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/tk_support.h"

namespace {

// An icon's colour image: its size and its pixels as 0xRRGGBB.
struct Image {
    int width = 0, height = 0;
    std::vector<unsigned long> pixels;
};

Image image_of(HICON icon) {
    ICONINFO info{};
    if (!icon || !GetIconInfo(icon, &info)) return {};
    BITMAP bitmap{};
    GetObjectW(info.hbmColor, sizeof bitmap, &bitmap);
    Image image{bitmap.bmWidth, bitmap.bmHeight, {}};
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = image.width;
    format.bmiHeader.biHeight = -image.height;  // top row first
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    std::vector<DWORD> bits(static_cast<std::size_t>(image.width * image.height));
    HDC screen = GetDC(nullptr);
    GetDIBits(screen, info.hbmColor, 0, static_cast<UINT>(image.height), bits.data(), &format,
              DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    for (DWORD bgrx : bits) image.pixels.push_back(bgrx & 0xffffff);
    return image;
}

using CalculatorWindow = tk_support::WindowTest;

// The icon of the window's class, which the title bar and the taskbar show,
// is the calculator's at the system's icon size, with the operator keys'
// purple; not Windows' generic application icon.
TEST_F(CalculatorWindow, CarriesTheProgramsIcon) {
    tk({"update"});
    const auto window =
        reinterpret_cast<HWND>(std::stoull(tk({"wm", "frame", "."}), nullptr, 16));
    const auto icon = reinterpret_cast<HICON>(GetClassLongPtrW(window, GCLP_HICON));
    ASSERT_NE(icon, nullptr);
    EXPECT_NE(icon, LoadIcon(nullptr, IDI_APPLICATION));
    const Image image = image_of(icon);
    EXPECT_EQ(image.width, GetSystemMetrics(SM_CXICON));
    EXPECT_EQ(image.height, GetSystemMetrics(SM_CYICON));
    EXPECT_TRUE(std::ranges::find(image.pixels, 0x9b4be6UL) != image.pixels.end());
}

}  // namespace
