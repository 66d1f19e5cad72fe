// The window as data: its keys, its colours and its layout, which the
// window's construction (calculator.cpp) reads as Tk reads its option
// tables. Nothing here knows the toolkit.
#pragma once

#include <array>
#include <string_view>

enum class Action { add, clear, back, calculate };

// The colour group of a key: the operators and "=" stand out from the rest.
enum class Group { neutral, operators };

struct Key {
    std::string_view label;
    Action action;
    char inserts = '\0';  // what `add` appends; nothing for the other actions
    Group group = Group::neutral;
    int span = 1;  // columns taken
};

// The keypad in grid order: the keys fill each row of `columns` cells from
// the left, each taking `span` cells, so "=" takes two and leaves the last
// cell of the bottom row empty. The labels of the division, multiplication
// and minus keys are the typographic signs; the keys insert the ASCII
// operators of the entry. Screen readers say the key's spoken name, which
// for a sign is the word a user would say aloud (spoken).
inline constexpr int columns = 4;
inline constexpr std::array<Key, 18> keys{{
    {"AC", Action::clear},
    {"\u232B", Action::back},  // erase to the left
    {"\u00F7", Action::add, '/', Group::operators},
    {"\u00D7", Action::add, '*', Group::operators},
    {"7", Action::add, '7'},
    {"8", Action::add, '8'},
    {"9", Action::add, '9'},
    {"\u2212", Action::add, '-', Group::operators},
    {"4", Action::add, '4'},
    {"5", Action::add, '5'},
    {"6", Action::add, '6'},
    {"+", Action::add, '+', Group::operators},
    {"1", Action::add, '1'},
    {"2", Action::add, '2'},
    {"3", Action::add, '3'},
    {".", Action::add, '.'},
    {"0", Action::add, '0'},
    {"=", Action::calculate, '\0', Group::operators, 2},
}};

// The rows the keys fill.
inline constexpr int rows = [] {
    int cells = 0;
    for (const Key& key : keys) cells += key.span;
    return (cells + columns - 1) / columns;
}();

// A key's background, and its background under the pointer (Tk's active
// background).
struct KeyColours {
    std::string_view background;
    std::string_view under_pointer;
};

// The colours of the window, by what they paint.
struct Palette {
    std::string_view window;
    std::string_view display;
    std::string_view text;  // of the display and of every key
    // The ring of the key with the keyboard focus: yellow, at least 3:1
    // against both key colours, lit or not, against the window and against
    // the key's own colour where it lies when the key has no focus. The
    // ring of the other keys stays the toolkit's.
    std::string_view focus;
    KeyColours neutral_key;
    KeyColours operator_key;

    const KeyColours& key(Group group) const {
        return group == Group::operators ? operator_key : neutral_key;
    }
};

inline constexpr Palette palette{
    .window = "#1d1f28",
    .display = "#10121a",
    .text = "white",
    .focus = "#ffff00",
    .neutral_key = {"#353945", "#4b5160"},
    .operator_key = {"#9b4be6", "#b767ee"},
};

// The typeface of the display and of the keys.
inline constexpr std::string_view font_family = "Segoe UI";

// The size of the display's text in points; a text too wide for the
// display at this size is drawn smaller.
inline constexpr int display_points = 26;

// The window's layout: its sizes in pixels as drawn at 96 dots per inch,
// next to fonts in points. On a screen of another density each is scaled by
// the factor that the fonts grow by (density::Scale), and so are the
// toolkit's defaults in pixels that the window shows, named here by their
// options.
struct Layout {
    int width, height;
    int margin;                // around the display and the keypad
    int display_gap;           // between the display and the keypad
    int text_padx, text_pady;  // the display's room around its text
    int key_gap;               // around each key
    int focus_band;            // what the focused key's ring adds on every side
};

inline constexpr Layout layout{
    .width = 330,
    .height = 475,
    .margin = 15,
    .display_gap = 10,
    .text_padx = 18,
    .text_pady = 20,
    .key_gap = 5,
    .focus_band = 2,
};
inline constexpr std::string_view display_defaults[] = {"-borderwidth"};
inline constexpr std::string_view key_defaults[] = {"-highlightthickness", "-padx", "-pady"};
