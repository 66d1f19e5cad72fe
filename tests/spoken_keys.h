// The keys as a screen reader meets them, for the tests that read the
// window as one does: written out here, apart from the program's own key
// table, so that a wrong name or order there shows.
#pragma once

#include <string_view>

namespace spoken_keys {

// A key's label and the name a reader says for it.
struct SpokenKey {
    std::string_view label;
    std::string_view name;
};

// The keys in keypad order, which is also the order Tab visits them in.
constexpr SpokenKey keypad[] = {
    {"AC", "all clear"},  {"\u232B", "backspace"},
    {"\u00F7", "divide"}, {"\u00D7", "times"},
    {"7", "7"},           {"8", "8"},
    {"9", "9"},           {"\u2212", "minus"},
    {"4", "4"},           {"5", "5"},
    {"6", "6"},           {"+", "plus"},
    {"1", "1"},           {"2", "2"},
    {"3", "3"},           {".", "point"},
    {"0", "0"},           {"=", "equals"},
};

}  // namespace spoken_keys
