// Shared by the window tests: the keypad as a user sees it; reading and
// driving the real window through Tcl commands given as their words
// (calculator_app/tcl_words.h), Tcl lists, and the keys found by their
// labels. (Starting the built programs is in processes.h.)
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <tcl.h>

#include "calculator_app/calculator.h"
#include "calculator_app/tcl_words.h"

namespace tk_support {

// Each key by its label: what it appends to the entry ('\0' for the keys
// that do not append), its cell and span in the keypad's grid, and whether
// it is drawn in the operator colours.
struct KeyFacts {
    std::string_view label;
    char inserts;
    int row, column, span;
    bool is_operator;
};

inline constexpr KeyFacts kKeypad[] = {
    {"AC", '\0', 0, 0, 1, false},
    {"\u232B", '\0', 0, 1, 1, false},  // erase to the left
    {"\u00F7", '/', 0, 2, 1, true},     // division sign
    {"\u00D7", '*', 0, 3, 1, true},     // multiplication sign
    {"7", '7', 1, 0, 1, false},
    {"8", '8', 1, 1, 1, false},
    {"9", '9', 1, 2, 1, false},
    {"\u2212", '-', 1, 3, 1, true},     // minus sign
    {"4", '4', 2, 0, 1, false},
    {"5", '5', 2, 1, 1, false},
    {"6", '6', 2, 2, 1, false},
    {"+", '+', 2, 3, 1, true},
    {"1", '1', 3, 0, 1, false},
    {"2", '2', 3, 1, 1, false},
    {"3", '3', 3, 2, 1, false},
    {".", '.', 3, 3, 1, false},
    {"0", '0', 4, 0, 1, false},
    {"=", '\0', 4, 1, 2, true},
};

// Runs one Tcl command given as its words and returns its result; a
// command that fails fails the test.
inline std::string tcl(Tcl_Interp* interp, std::initializer_list<Word> words) {
    EXPECT_EQ(run(interp, words), TCL_OK) << Tcl_GetStringResult(interp);
    return Tcl_GetStringResult(interp);
}

inline std::vector<std::string> elements(Tcl_Interp* interp, const std::string& list) {
    int count = 0;
    const char** items = nullptr;
    if (Tcl_SplitList(interp, list.c_str(), &count, &items) != TCL_OK) {
        ADD_FAILURE() << "not a list: " << list;
        return {};
    }
    std::vector<std::string> result(items, items + count);
    Tcl_Free(reinterpret_cast<char*>(items));
    return result;
}

// The path name of the key with this label, found as a user finds it.
inline std::string key_path(Tcl_Interp* interp, std::string_view label) {
    for (const std::string& child :
         elements(interp, tcl(interp, {"winfo", "children", ".keypad"}))) {
        if (tcl(interp, {child, "cget", "-text"}) == label) return child;
    }
    ADD_FAILURE() << "no key labelled " << label;
    return ".";
}

// The space-separated words of a text: key labels in a sequence.
inline std::vector<std::string_view> words_of(std::string_view text) {
    std::vector<std::string_view> words;
    while (!text.empty()) {
        const std::size_t end = text.find(' ');
        if (end != 0) words.push_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return words;
}

// The real window, read and driven through its interpreter: the base of
// the window tests.
class WindowTest : public ::testing::Test {
protected:
    Calculator calculator;
    Tcl_Interp* interp = calculator.interp();

    std::string tk(std::initializer_list<Word> words) { return tcl(interp, words); }

    std::string shown() { return tk({Tcl_GetString(calculator.display.get()), "cget", "-text"}); }

    std::string key(std::string_view label) { return key_path(interp, label); }
};

}  // namespace tk_support
