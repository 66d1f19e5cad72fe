// The calculator window read back and driven through Tk alone: the real
// Calculator, its widgets' options and places (`cget`, `pack info`, `grid
// info`) and its keys pressed with `invoke`. Nothing here depends on the
// windowing system, so these tests run for every platform the program is
// built for; calculator_test.cpp adds what goes through the X server.
#include <algorithm>
#include <filesystem>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "calculator_app/calculator.h"
#include "tests/tk_support.h"

namespace {

using tk_support::elements;
using tk_support::key_path;
using tk_support::KeyFacts;
using tk_support::kKeypad;
using tk_support::tcl;
using tk_support::words_of;

// `grid info` and `pack info` as option -> value.
std::map<std::string, std::string> placement(Tcl_Interp* interp, const std::string& info) {
    const std::vector<std::string> items = elements(interp, info);
    std::map<std::string, std::string> options;
    for (std::size_t i = 0; i + 1 < items.size(); i += 2) options[items[i]] = items[i + 1];
    return options;
}

using CalculatorWindow = tk_support::WindowTest;

TEST_F(CalculatorWindow, IsFixedAt330By475WithItsTitleAndBackground) {
    tk({"update"});
    EXPECT_EQ(tk({"wm", "title", "."}), "Calculator");
    EXPECT_EQ(tk({"winfo", "width", "."}), "330");
    EXPECT_EQ(tk({"winfo", "height", "."}), "475");
    EXPECT_EQ(tk({".", "cget", "-background"}), "#1d1f28");
    EXPECT_EQ(tk({"wm", "resizable", "."}), "0 0");
}

TEST_F(CalculatorWindow, DisplayShowsZeroAgainstTheRightEdgeAboveTheKeypad) {
    EXPECT_EQ(calculator.value, "");
    const std::string display = Tcl_GetString(calculator.display.get());
    EXPECT_EQ(tk({"winfo", "class", display}), "Label");
    EXPECT_EQ(shown(), "0");
    EXPECT_EQ(tk({display, "cget", "-anchor"}), "e");
    EXPECT_EQ(tk({display, "cget", "-background"}), "#10121a");
    EXPECT_EQ(tk({display, "cget", "-foreground"}), "white");
    EXPECT_EQ(elements(interp, tk({display, "cget", "-font"})),
              (std::vector<std::string>{"Segoe UI", "26"}));
    EXPECT_EQ(tk({display, "cget", "-padx"}), "18");
    EXPECT_EQ(tk({display, "cget", "-pady"}), "20");

    EXPECT_EQ(elements(interp, tk({"pack", "slaves", "."})),
              (std::vector<std::string>{display, ".keypad"}));
    auto packed = placement(interp, tk({"pack", "info", display}));
    EXPECT_EQ(packed["-fill"], "x");
    EXPECT_EQ(packed["-expand"], "0");
    EXPECT_EQ(packed["-padx"], "15");
    EXPECT_EQ(packed["-pady"], "15 10");

    EXPECT_EQ(tk({".keypad", "cget", "-background"}), "#1d1f28");
    packed = placement(interp, tk({"pack", "info", ".keypad"}));
    EXPECT_EQ(packed["-fill"], "both");
    EXPECT_EQ(packed["-expand"], "1");
    EXPECT_EQ(packed["-padx"], "15");
    EXPECT_EQ(packed["-pady"], "0 15");
}

TEST_F(CalculatorWindow, KeysHaveTheirLabelsPlacesAndColours) {
    EXPECT_EQ(elements(interp, tk({"winfo", "children", ".keypad"})).size(), std::size(kKeypad));
    for (const KeyFacts& c : kKeypad) {
        SCOPED_TRACE(c.label);
        const std::string button = key(c.label);
        EXPECT_EQ(tk({"winfo", "class", button}), "Button");
        EXPECT_EQ(tk({button, "cget", "-background"}), c.is_operator ? "#9b4be6" : "#353945");
        EXPECT_EQ(tk({button, "cget", "-activebackground"}), c.is_operator ? "#b767ee" : "#4b5160");
        EXPECT_EQ(tk({button, "cget", "-foreground"}), "white");
        EXPECT_EQ(tk({button, "cget", "-activeforeground"}), "white");
        EXPECT_EQ(tk({button, "cget", "-borderwidth"}), "0");
        EXPECT_EQ(elements(interp, tk({button, "cget", "-font"})),
                  (std::vector<std::string>{"Segoe UI", "15", "bold"}));

        auto cell = placement(interp, tk({"grid", "info", button}));
        EXPECT_EQ(cell["-row"], std::to_string(c.row));
        EXPECT_EQ(cell["-column"], std::to_string(c.column));
        EXPECT_EQ(cell["-columnspan"], std::to_string(c.span));
        EXPECT_EQ(cell["-rowspan"], "1");
        std::string sticky = cell["-sticky"];
        std::ranges::sort(sticky);
        EXPECT_EQ(sticky, "ensw");
        EXPECT_EQ(cell["-padx"], "5");
        EXPECT_EQ(cell["-pady"], "5");
    }
    EXPECT_EQ(tk({"grid", "slaves", ".keypad", "-row", "4", "-column", "3"}), "");

    // Equal weights share the keypad evenly among its five rows and four
    // columns.
    for (const char* row : {"0", "1", "2", "3", "4"}) {
        EXPECT_EQ(tk({"grid", "rowconfigure", ".keypad", row, "-weight"}), "1") << "row " << row;
    }
    for (const char* column : {"0", "1", "2", "3"}) {
        EXPECT_EQ(tk({"grid", "columnconfigure", ".keypad", column, "-weight"}), "1")
            << "column " << column;
    }
}

// Keys pressed from the start, and the display text that follows. The
// display shows the entry, "0" for an empty one, or "Error".
struct Sequence {
    std::string_view keys;
    std::string_view shown;
};

constexpr Sequence sequences[] = {
    // Character keys append what they insert, not their labels.
    {"", "0"},
    {"7 × 8", "7*8"},
    {"1 2 3 4 5 6 7 8 9 0 . + − × ÷", "1234567890.+-*/"},
    {"× × 5", "**5"},
    // "AC" empties the entry; "⌫" takes off its last character.
    {"1 2 + AC", "0"},
    {"AC 5", "5"},
    {"1 2 ⌫", "1"},
    {"1 ⌫", "0"},
    {"⌫", "0"},
    // "=" replaces the entry with the result's text, which can be extended.
    {"2 + 3 =", "5"},
    {"2 + 3 = 7", "57"},
    {"7 ÷ 2 =", "3.5"},
    {"7 ÷ 2 = × 2 =", "7.0"},
    {"2 − 2 =", "0"},
    {"2 − 2 = 7", "07"},
    {"9 9 9 9 9 9 9 9 9 9 × 9 9 9 9 9 9 9 9 9 9 =", "99999999980000000001"},
    // A result is read back as written: a power binds tighter than its sign.
    {"3 − 5 = × × 2 =", "-4"},
    {"0 − 8 = × × 0 . 5 =", "-2.8284271247461903"},
    // Whatever cannot be evaluated shows "Error".
    {"=", "Error"},
    {"2 − 2 = 7 =", "Error"},
    {"7 ÷ 0 =", "Error"},
    {"1 . . 2 =", "Error"},
    {"× 5 =", "Error"},
    {"5 + =", "Error"},
    // From "Error", a character key starts a new entry, "AC" and "⌫" return
    // to "0", and "=" fails again.
    {"= 9", "9"},
    {"= ÷", "/"},
    {"= AC", "0"},
    {"= ⌫", "0"},
    {"= =", "Error"},
    // A result with letters is shown, but "=" does not take it back.
    {"1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 . =", "1e+16"},
    {"1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 . = =", "Error"},
    {"1 ÷ 1 0 0 0 0 0 = + 1 =", "Error"},
};

TEST(CalculatorActions, KeySequencesShowTheirText) {
    for (const Sequence& sequence : sequences) {
        SCOPED_TRACE(sequence.keys);
        Calculator calculator;
        Tcl_Interp* interp = calculator.interp();
        for (std::string_view label : words_of(sequence.keys))
            tcl(interp, {key_path(interp, label), "invoke"});

        const std::string shown =
            tcl(interp, {Tcl_GetString(calculator.display.get()), "cget", "-text"});
        EXPECT_EQ(shown, sequence.shown);
        // The display is the entry, "0" for an empty one, or "Error" over an
        // empty one.
        if (shown == "Error") {
            EXPECT_EQ(calculator.value, "");
        } else {
            EXPECT_EQ(shown, calculator.value.empty() ? "0" : calculator.value);
        }
    }
}

// Of Tk's library, start-up loads the bindings of the classic button, the
// one widget class here that has any, and neither the themed widget set nor
// the bindings of other classes, nor the message catalogues of Tk's dialogs.
// The library stays known, for what Tk loads when first used, and packages
// can be loaded as before.
TEST_F(CalculatorWindow, LoadsOnlyTheButtonBindingsOfTheToolkitLibrary) {
    const std::string library = tk({"set", "tk_library"});
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(library) / "tk.tcl")) << library;
    EXPECT_NE(tk({"bind", "Button"}), "");
    for (const char* unused : {"TButton", "TEntry", "Entry", "Text", "Menu"})
        EXPECT_EQ(tk({"bind", unused}), "") << unused;
    EXPECT_EQ(tk({"package", "provide", "msgcat"}), "");
    EXPECT_NE(tk({"package", "unknown"}), "");
}

}  // namespace
