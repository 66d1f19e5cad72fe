// The display's fitting: the floor size, and for each text whether it fits
// as it is, smaller, or cut. Tk's width of a text is the sum of its
// characters' advances, which is what lets a text be measured one
// character at a time, and only as far as the room reaches.
#include "calculator_app/display_fit.h"

#include <algorithm>
#include <cstddef>
#include <ranges>

namespace display_fit {

namespace {

// Where the longest end of `text` that fits in `room` pixels begins: 0 when
// the whole text fits. The advances are added up from the right, and only
// until the room is passed: however long the text, no more characters are
// measured than can show.
template <class Advance>
std::size_t fitting_end(std::string_view text, int room, Advance advance) {
    std::size_t start = text.size();
    int width = 0;
    while (start > 0) {
        std::size_t previous = start - 1;
        while (previous > 0 && (text[previous] & 0xC0) == 0x80) --previous;  // a whole character
        width += advance(text.substr(previous, start - previous));
        if (width > room) break;
        start = previous;
    }
    return start;
}

// The largest size in [low, high] at which `fits` holds, given that it
// holds at `low` and that a text that fits at a size fits at every smaller
// one: a binary search, so that few sizes are measured.
template <class Fits>
int largest_fitting(int low, int high, Fits fits) {
    const auto sizes = std::views::iota(low + 1, high + 1);
    const auto first_too_wide = std::ranges::partition_point(sizes, fits);
    return first_too_wide == sizes.end() ? high : *first_too_wide - 1;
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Whether `text` is a number with a minus sign: a negative result, as
// number_text writes one (-42, -0.5, -1e+16, -2.5e-05, -inf), or an entry
// of a minus sign and digits with at most one point (-5, -0., -.5). An
// expression that merely begins with a minus sign, such as -5+1, is not.
bool negative_number(std::string_view text) {
    if (!text.starts_with('-')) return false;
    text.remove_prefix(1);
    if (text == "inf") return true;
    const std::size_t e = text.find('e');
    if (e != std::string_view::npos) {
        const std::string_view exponent = text.substr(e + 1);
        if (exponent.size() < 2 || (exponent[0] != '+' && exponent[0] != '-') ||
            !std::ranges::all_of(exponent.substr(1), is_digit)) {
            return false;
        }
        text = text.substr(0, e);
    }
    return std::ranges::any_of(text, is_digit) && std::ranges::count(text, '.') <= 1 &&
           std::ranges::all_of(text, [](char c) { return is_digit(c) || c == '.'; });
}

}  // namespace

int floor_points(int room, int full, const Measure& measure) {
    const auto widest_result_fits = [&](int points) {
        const auto advance = [&](std::string_view character) { return measure(character, points); };
        int digit = 0;
        for (std::string_view d : {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}) {
            digit = std::max(digit, advance(d));
        }
        const int minus = advance("-");
        const int integer = minus + (longest_result - 1) * digit;
        const int decimal = minus + (significant_digits + exponent_digits) * digit + advance(".") +
                            advance("e") + std::max(advance("+"), minus);
        return std::max(integer, decimal) <= room;
    };
    return largest_fitting(1, full, widest_result_fits);
}

Fit fit(std::string_view text, int room, int full, int floor, const Measure& measure) {
    const auto fits = [&](int points) {
        return fitting_end(text, room, [&](std::string_view c) { return measure(c, points); }) == 0;
    };
    // 1. A text that fits at the full size is the display's to draw.
    if (fits(full)) return {Drawn::whole, full, std::string(text)};
    // 2. A text that fits at the floor size is drawn whole, at the largest
    // size at which it fits.
    if (fits(floor)) return {Drawn::smaller, largest_fitting(floor, full - 1, fits), std::string(text)};
    // 3. Any other is cut at the floor size: an ellipsis and the longest end
    // that fits behind it, after the minus sign of a negative number.
    const auto advance = [&](std::string_view c) { return measure(c, floor); };
    const std::string_view sign = negative_number(text) ? "-" : "";
    const std::string_view rest = text.substr(sign.size());
    const int tail_room = room - advance(ellipsis) - (sign.empty() ? 0 : advance(sign));
    return {Drawn::cut, floor,
            std::string(sign) + std::string(ellipsis) +
                std::string(rest.substr(fitting_end(rest, tail_room, advance)))};
}

}  // namespace display_fit
