// How the display's text fits its room: left to the display at the full
// size, drawn whole at a smaller size, or cut to an ellipsis and the text's
// end, at a floor size at which every result fits whole. Pure arithmetic on
// the advances of characters, which the caller measures in the fonts as
// drawn; nothing here knows the toolkit.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace display_fit {

// The advance in pixels of one character (its UTF-8 bytes) at a size in
// points. Called with the same arguments many times, so worth a cache.
using Measure = std::function<int(std::string_view character, int points)>;

// What a cut text shows in place of its hidden beginning.
inline constexpr std::string_view ellipsis = "\u2026";

// The longest texts of a result: a minus sign and either a decimal of 17
// significant digits (the most that a binary64 value's shortest round trip
// needs) with a point and an exponent of 3 digits, as in
// -2.2250738585072014e-308, or an integer of as many characters.
inline constexpr int significant_digits = 17;
inline constexpr int exponent_digits = 3;
inline constexpr int longest_result = 1 + significant_digits + 1 + 2 + exponent_digits;  // 24

enum class Drawn {
    whole,    // fits at the full size: the display draws it itself
    smaller,  // drawn whole at the largest smaller size at which it fits
    cut,      // drawn at the floor size as an ellipsis and the text's end
};

struct Fit {
    Drawn how;
    int points;        // the size it is drawn at
    std::string text;  // what is drawn: the text, or its cut form
};

// The floor size for `room` pixels: the largest size in [1, full] at which
// the longest results fit with every digit the widest digit and the wider
// sign in the exponent, so that every result fits whole at it; 1 when even
// that size is too large.
int floor_points(int room, int full, const Measure& measure);

// How `text` is drawn in `room` pixels, given the display's full size and
// the floor size (floor_points). A cut text keeps its minus sign before the
// ellipsis when the whole text is a negative number, so that it never
// reads as a positive one; any other text is cut to the ellipsis and its
// end.
Fit fit(std::string_view text, int room, int full, int floor, const Measure& measure);

}  // namespace display_fit
