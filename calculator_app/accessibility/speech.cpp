// The words for each key's effect; see speech.h.
#include "calculator_app/accessibility/speech.h"

#include <algorithm>
#include <cctype>

namespace speech {

namespace {

// The names of what a key press makes of a second "*" or "/": the entry
// language reads "**" as a power and "//" as a floor division.
constexpr Name doubled[] = {{'*', "power"}, {'/', "floor divide"}};

// The words of a result that are not key characters: the letters of
// binary64 texts (1e+16, inf, nan).
constexpr std::pair<std::string_view, std::string_view> result_words[] = {
    {"inf", "infinity"},
    {"nan", "not a number"},
    {"e", "e"},
};

std::string_view name_of(char character, std::span<const Name> names) {
    const auto found = std::ranges::find(names, character, &Name::character);
    return found == names.end() ? std::string_view() : found->spoken;
}

// Whether `character` at the end of `text` pairs with the one before it
// ("2*" and a second "*"): the run of it that `text` ends with is odd.
bool pairs(std::string_view text, char character) {
    const auto run = std::ranges::find_if_not(text.rbegin(), text.rend(),
                                              [&](char c) { return c == character; });
    return (run - text.rbegin()) % 2 == 1;
}

// The name that `character`, typed after `text`, was heard as.
std::string name_after(std::string_view text, char character, std::span<const Name> names) {
    const auto twice = std::ranges::find(doubled, character, &Name::character);
    if (twice != std::end(doubled) && pairs(text, character)) return std::string(twice->spoken);
    const std::string_view name = name_of(character, names);
    return name.empty() ? std::string(1, character) : std::string(name);
}

// A result whole: runs of digits as they stand, every other character by
// its key's name, and the letters of a binary64 text as words.
std::string aloud(std::string_view text, std::span<const Name> names) {
    std::string spoken;
    const auto say = [&](std::string_view word) {
        if (!spoken.empty()) spoken += ' ';
        spoken += word;
    };
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (std::isdigit(static_cast<unsigned char>(c))) {
            const std::size_t end = text.find_first_not_of("0123456789", i);
            say(text.substr(i, end - i));
            i = end == std::string_view::npos ? text.size() : end;
            continue;
        }
        const auto word = std::ranges::find_if(
            result_words, [&](const auto& w) { return text.substr(i).starts_with(w.first); });
        if (word != std::end(result_words)) {
            say(word->second);
            i += word->first.size();
            continue;
        }
        const std::string_view name = name_of(c, names);
        say(name.empty() ? text.substr(i, 1) : name);
        ++i;
    }
    return spoken;
}

}  // namespace

std::string said(Effect effect, char character, const Entry& before, const Entry& after,
                 std::span<const Name> names) {
    switch (effect) {
    case Effect::insert:
        // 1. The key's name; a second "*" or "/" names the operation the
        // pair makes. After "Error" the entry starts anew.
        return name_after(before.error ? std::string_view() : before.text, character, names);
    case Effect::clear:
        return "cleared";
    case Effect::back:
        // 2. What went, named as it was heard when typed; "Error" goes whole.
        if (before.error) return "cleared";
        if (before.text.empty()) return "nothing to delete";
        return "deleted " + name_after(before.text.substr(0, before.text.size() - 1),
                                       before.text.back(), names);
    case Effect::calculate:
        // 3. The result whole, or the failure.
        return after.error ? "Error" : aloud(after.text, names);
    }
    return {};
}

}  // namespace speech
