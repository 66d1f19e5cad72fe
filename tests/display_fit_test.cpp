// The display's fitting rules with characters of known advances: each
// character as many pixels wide as its size in points, or twice that for the
// characters a case names wide. No toolkit, no X server.
#include "calculator_app/display_fit.h"

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace {

using display_fit::Drawn;
using display_fit::ellipsis;

constexpr int full = 26;

// `text` written `times` times after `start`.
std::string repeated(std::string_view text, int times, std::string_view start = "") {
    std::string result(start);
    for (int i = 0; i < times; ++i) result += text;
    return result;
}

std::string cut(std::string_view mark, std::string_view tail) {
    return std::string(mark) + std::string(ellipsis) + std::string(tail);
}

const char* name(Drawn how) {
    return how == Drawn::whole ? "whole" : how == Drawn::smaller ? "smaller" : "cut";
}

// A text in a room, and how it is drawn: whole at the full size, whole at
// a smaller size, or cut at the floor size. At one point per pixel, 24
// characters (the longest result) fit 240 pixels at 10 points, the floor.
struct Case {
    int room;
    std::string text;
    Drawn how;
    int points;
    std::string drawn;
    std::string_view wide = "";
};

TEST(DisplayFit, DrawsWholeSmallerOrCutAndKeepsTheSignOfNegativeNumbersOnly) {
    const std::string longest = "-2.2250738585072014e-308";
    const Case cases[] = {
        // No room at all: the floor is the smallest size, and nothing but
        // the ellipsis is left (it does not fit either).
        {0, "0", Drawn::cut, 1, cut("", "")},
        // 9 characters at 26 points are 234 pixels.
        {234, "123456789", Drawn::whole, full, "123456789"},
        {233, "123456789", Drawn::smaller, full - 1, "123456789"},
        // The longest result fits whole at the floor.
        {240, longest, Drawn::smaller, 10, longest},
        // One character more is cut, the ellipsis taking one character's room.
        {240, "1234567890123456789012345", Drawn::cut, 10, cut("", "34567890123456789012345")},
        // A negative number keeps its sign, which takes room of its own.
        {240, "-1234567890123456789012345", Drawn::cut, 10, cut("-", "4567890123456789012345")},
        {240, repeated("3", 30, "-0."), Drawn::cut, 10, cut("-", repeated("3", 22))},
        // An expression that begins with a minus sign is not a negative
        // number: its sign is cut like the rest.
        {240, "-5+123456789012345678901234567890", Drawn::cut, 10,
         cut("", "89012345678901234567890")},
        // The largest integer that is still exact: 19,729 digits.
        {240, repeated("9", 19729), Drawn::cut, 10, cut("", repeated("9", 23))},
        // The floor takes every digit at the widest digit's advance: with a
        // wide 8, 24 characters fit only at 5 points.
        {240, repeated("8", 23, "-"), Drawn::smaller, 5, repeated("8", 23, "-"), "8"},
        {240, repeated("8", 24, "-"), Drawn::cut, 5, cut("-", repeated("8", 23)), "8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.room) + " px: " + c.text.substr(0, 40));
        int measured = 0;
        const display_fit::Measure measure = [&](std::string_view character, int points) {
            ++measured;
            return c.wide.find(character) == std::string_view::npos ? points : 2 * points;
        };
        const int floor = display_fit::floor_points(c.room, full, measure);
        measured = 0;
        const display_fit::Fit fit = display_fit::fit(c.text, c.room, full, floor, measure);
        EXPECT_STREQ(name(fit.how), name(c.how));
        EXPECT_EQ(fit.points, c.points);
        EXPECT_EQ(fit.text, c.drawn);
        // However long the text, only what can show is measured.
        EXPECT_LT(measured, 200);
    }
}

// Digits typed one by one go from whole to smaller to cut, never back, at
// sizes that never grow.
TEST(DisplayFit, AGrowingTextIsDrawnEverSmallerUntilCut) {
    const display_fit::Measure measure = [](std::string_view, int points) { return points; };
    const int room = 240;
    const int floor = display_fit::floor_points(room, full, measure);
    display_fit::Fit before{Drawn::whole, full, ""};
    std::vector<Drawn> seen;
    for (std::string text = "8"; text.size() <= 30; text += "8") {
        SCOPED_TRACE(text.size());
        const display_fit::Fit fit = display_fit::fit(text, room, full, floor, measure);
        EXPECT_GE(fit.how, before.how);
        EXPECT_LE(fit.points, before.points);
        if (seen.empty() || seen.back() != fit.how) seen.push_back(fit.how);
        before = fit;
    }
    EXPECT_EQ(seen, (std::vector{Drawn::whole, Drawn::smaller, Drawn::cut}));
}

}  // namespace
