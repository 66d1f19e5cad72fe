// Shared by the tests that look at what the X server draws: a window's
// pixels, and the focus ring measured from them as WCAG 2.2's focus
// appearance asks (the thickness of what changes when a key takes the focus,
// and contrast ratios of relative luminances).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace pixels {

// A window's pixels as the X server holds them, row by row, each 0xRRGGBB.
struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned long> pixels;

    unsigned long at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
};

// One channel of a pixel, by its mask, scaled to 8 bits.
inline unsigned long channel(unsigned long pixel, unsigned long mask) {
    if (mask == 0) return 0;
    int shift = 0;
    while (!(mask >> shift & 1)) ++shift;
    const unsigned long top = mask >> shift;
    return ((pixel & mask) >> shift) * 255 / top;
}

// The window's top left `width` by `height` pixels, with what its children
// draw over them, on a true-colour screen; the part must be on the screen.
// Empty when the pixels cannot be read.
inline Picture picture_of(Display* display, ::Window window, int width, int height) {
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image) return {};
    Picture picture{width, height, {}};
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            picture.pixels.push_back(channel(pixel, image->red_mask) << 16 |
                                     channel(pixel, image->green_mask) << 8 |
                                     channel(pixel, image->blue_mask));
        }
    }
    XDestroyImage(image);
    return picture;
}

// The whole window.
inline Picture picture_of(Display* display, ::Window window) {
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window, &attributes);
    return picture_of(display, window, attributes.width, attributes.height);
}

// Where two pictures first differ, or "" where they are the same.
inline std::string difference(const Picture& a, const Picture& b) {
    if (a.width != b.width || a.height != b.height) {
        return "sizes " + std::to_string(a.width) + "x" + std::to_string(a.height) + " and " +
               std::to_string(b.width) + "x" + std::to_string(b.height);
    }
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            if (a.at(x, y) != b.at(x, y)) {
                return "pixel " + std::to_string(x) + "," + std::to_string(y);
            }
        }
    }
    return "";
}

// The relative luminance of an sRGB colour 0xRRGGBB.
inline double luminance(unsigned long rgb) {
    const auto linear = [](unsigned long eight_bits) {
        const double c = static_cast<double>(eight_bits) / 255;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(rgb >> 16 & 0xff) + 0.7152 * linear(rgb >> 8 & 0xff) +
           0.0722 * linear(rgb & 0xff);
}

// The contrast ratio of two colours, from 1 to 21.
inline double contrast(unsigned long a, unsigned long b) {
    const auto [dark, light] = std::minmax({luminance(a), luminance(b)});
    return (light + 0.05) / (dark + 0.05);
}

// A rectangle of a picture: a key's place in it.
struct Box {
    int x, y, width, height;
};

// The focus ring of a key, in a picture of it focused and one of it not,
// the least over every line across its four sides from the key's edge
// inwards (the corners, where sides meet, apart).
struct Ring {
    // The pixels in from the edge that differ between the pictures.
    int changed = 1 << 30;
    // Of those, the longest unbroken run that contrasts at least 3:1 with
    // the same pixels without the focus: the indicator.
    int indicator = 1 << 30;
    // The indicator's contrast with its pixels unfocused, with the key's
    // pixel just inside what changed, and with the window's pixel just
    // outside the key.
    double against_unfocused = 21, against_key = 21, against_window = 21;
};

// Measures it; the box must lie a pixel inside the pictures.
inline Ring ring(const Picture& focused, const Picture& unfocused, const Box& key) {
    Ring least;
    // One line: from the edge pixel (x, y) inwards by (dx, dy), with the
    // window's pixel one step outside.
    const auto line = [&](int x, int y, int dx, int dy, int length) {
        int changed = 0, run = 0, indicator = 0;
        double run_least = 21, against_unfocused = 21;
        unsigned long ring_colour = 0;
        for (; changed < length; ++changed) {
            const unsigned long now = focused.at(x + changed * dx, y + changed * dy);
            const unsigned long before = unfocused.at(x + changed * dx, y + changed * dy);
            if (now == before) break;
            const double ratio = contrast(now, before);
            if (ratio < 3) {
                run = 0;
                run_least = 21;
                continue;
            }
            ++run;
            run_least = std::min(run_least, ratio);
            if (run > indicator) {
                indicator = run;
                against_unfocused = run_least;
                ring_colour = now;
            }
        }
        least.changed = std::min(least.changed, changed);
        least.indicator = std::min(least.indicator, indicator);
        least.against_unfocused = std::min(least.against_unfocused, against_unfocused);
        if (indicator == 0) return;
        const unsigned long key_colour = focused.at(x + changed * dx, y + changed * dy);
        const unsigned long window_colour = focused.at(x - dx, y - dy);
        least.against_key = std::min(least.against_key, contrast(ring_colour, key_colour));
        least.against_window = std::min(least.against_window, contrast(ring_colour, window_colour));
    };
    const int right = key.x + key.width - 1, bottom = key.y + key.height - 1;
    // Clear of the corners by a quarter of the shorter side.
    const int margin = std::min(key.width, key.height) / 4;
    for (int x = key.x + margin; x <= right - margin; ++x) {
        line(x, key.y, 0, 1, key.height / 2);
        line(x, bottom, 0, -1, key.height / 2);
    }
    for (int y = key.y + margin; y <= bottom - margin; ++y) {
        line(key.x, y, 1, 0, key.width / 2);
        line(right, y, -1, 0, key.width / 2);
    }
    return least;
}

// The pixels that differ between the pictures outside a frame `depth`
// pixels wide along the inside of the box: what else the focus moved or
// drew.
inline int changed_outside(const Picture& a, const Picture& b, const Box& box, int depth) {
    int count = 0;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            const bool in_box =
                x >= box.x && x < box.x + box.width && y >= box.y && y < box.y + box.height;
            const bool in_frame = in_box && (x < box.x + depth || x >= box.x + box.width - depth ||
                                             y < box.y + depth || y >= box.y + box.height - depth);
            if (!in_frame && a.at(x, y) != b.at(x, y)) ++count;
        }
    }
    return count;
}

}  // namespace pixels
