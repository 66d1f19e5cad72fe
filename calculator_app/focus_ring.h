// How a key shows that it has the keyboard focus: Tk's highlight ring around
// it, drawn in the focus colour and a band of pixels thicker than the other
// keys' rings, while every key keeps its size and its label its place. Tk
// draws that ring its own way on each platform, so which options of a key
// bring it about is each platform's own (focus_ring_x11.cpp,
// focus_ring_win32.cpp).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace focus_ring {

// One option of a key and its value.
struct Setting {
    std::string_view option;
    std::string value;
};

// What a key is made with, and what it takes as it gains and as it loses the
// keyboard focus.
struct Settings {
    std::vector<Setting> made, focused, unfocused;
};

// A key's ring and its paddings in pixels, as the window gives every key
// before any of the settings.
struct KeySizes {
    int ring, padx, pady;
};

// The settings that make the focused key's ring `band` pixels thicker on
// every side than the ring of the others.
Settings settings(KeySizes key, int band);

}  // namespace focus_ring
