// The words for each key's effect and the reading of results; see speech.h.
#include "calculator_app/accessibility/speech.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <utility>
#include <vector>

namespace speech {

namespace {

using messages::Id;

// The keys that are not digits, by the character each inserts.
constexpr std::pair<char, Id> key_names[] = {
    {'/', Id::divide}, {'*', Id::times}, {'-', Id::minus}, {'+', Id::plus}, {'.', Id::point},
};

// What a key press makes of a second "*" or "/": the entry language reads
// "**" as a power and "//" as a floor division.
constexpr std::pair<char, Id> doubled[] = {{'*', Id::power}, {'/', Id::floor_divide}};

// The longest whole number each language's voice reads as a person of the
// language reads it, by the catalogue's name, as measured with espeak-ng
// 1.51, the voice Linux readers speak with (Debian 12's and 13's); a longer
// number is read as its count of digits and then its digits in groups of
// three. A voice names a number by its groups of three digits, each with
// its scale word. English names up to 15 digits, the thousands, millions,
// billions and trillions that a listener can write down as heard; from 16
// digits on come quadrillions, and a 31-digit number is "one nonillion two
// hundred sixty-seven octillion ...", 18 s of words that few can turn back
// into digits. The others name up to 14 digits and no more, each for the
// reason beside it: 562949953421312 is heard as the digits one by one
// ("fünf sechs zwei, neun vier neun, ..."), or as groups with the voice's
// word for a decimal point between them ("quinientos sesenta y dos punto
// novecientos ..."). The Japanese and Chinese voices name numbers by
// thousands, as their listeners do not from ten thousand on.
struct Bound {
    std::string_view language;
    std::size_t digits;
};
constexpr Bound longest_named[] = {
    {"", 15},       // English: quadrillions from 16 digits on
    {"de", 14},     // 15 digits: the digits one by one
    {"es", 14},     // 15 digits: "punto" between the groups
    {"fr", 14},     // 15 digits: the digits one by one
    {"it", 14},     // 15 digits: the digits one by one
    {"ja", 4},      // 10000 is "juu sen", ten thousands, not "ichi man"
    {"nl", 14},     // 15 digits: "punt" between the groups
    {"pl", 14},     // 15 digits: "kropka" between the groups
    {"pt_br", 14},  // 15 digits: "ponto" between the groups
    {"ru", 14},     // 15 digits: the digits one by one
    {"zh_cn", 4},   // 10000 is "shi qian", ten thousands, not "yi wan"
};

// The bound for `language`, or for the language without its region
// ("de_at" is "de"); a language not measured has the shortest of the
// alphabetic voices' bounds.
std::size_t bound(std::string_view language) {
    for (const std::string_view name : {language, language.substr(0, language.find('_'))}) {
        const auto found = std::ranges::find(longest_named, name, &Bound::language);
        if (found != std::end(longest_named)) return found->digits;
    }
    return 14;
}

// The digits of a group that a long whole number is read in.
constexpr std::size_t group_digits = 3;

// Whether `character` at the end of `text` pairs with the one before it
// ("2*" and a second "*"): the run of it that `text` ends with is odd.
bool pairs(std::string_view text, char character) {
    const auto run = std::ranges::find_if_not(text.rbegin(), text.rend(),
                                              [&](char c) { return c == character; });
    return (run - text.rbegin()) % 2 == 1;
}

// The name that `character`, typed after `text`, was heard as.
std::string name_after(std::string_view text, char character, const messages::Table& words) {
    const auto twice = std::ranges::find(doubled, character, &std::pair<char, Id>::first);
    if (twice != std::end(doubled) && pairs(text, character))
        return std::string(words[twice->second]);
    const std::optional<Id> name = key_name(character);
    return name ? std::string(words[*name]) : std::string(1, character);
}

// `items` joined pairwise by the format `joined` ("%1$s, %2$s"), from the
// left: f(f(a, b), c). A format that puts the items so far before the next
// one, "P%1$sM%2$sS" as every joining does, is applied in one pass:
// P P a M b S M c S; the 6,576 groups of a 19,729-digit number would
// otherwise be copied over and over.
template <typename Items>
std::string join(const Items& items, std::string_view joined) {
    std::string out;
    if (items.empty()) return out;
    const std::string pattern = messages::format(joined, {"\x01", "\x02"});
    const std::size_t so_far = pattern.find('\x01'), next = pattern.find('\x02');
    if (so_far < next && next != std::string::npos &&
        pattern.find_first_of("\x01\x02", next + 1) == std::string::npos) {
        const std::string_view p(pattern);
        for (std::size_t i = 1; i < items.size(); ++i) out += p.substr(0, so_far);
        out += items.front();
        for (std::size_t i = 1; i < items.size(); ++i) {
            out += p.substr(so_far + 1, next - so_far - 1);
            out += items[i];
            out += p.substr(next + 1);
        }
        return out;
    }
    out = items.front();
    for (std::size_t i = 1; i < items.size(); ++i) out = messages::format(joined, {out, items[i]});
    return out;
}

// A whole number without sign, negative if asked: as written, with the
// sign, while the voice can name it; otherwise its count of digits and its
// groups of three, the first group taking what is left over ("1, 267,
// 650, ..."), after a word for negative.
std::string whole(std::string_view digits, bool negative, const messages::Table& words) {
    if (digits.size() <= bound(words.language())) {
        return negative ? messages::format(words[Id::negative], {digits}) : std::string(digits);
    }
    std::vector<std::string_view> groups;
    const std::size_t first = (digits.size() - 1) % group_digits + 1;
    groups.push_back(digits.substr(0, first));
    for (std::size_t i = first; i < digits.size(); i += group_digits) {
        groups.push_back(digits.substr(i, group_digits));
    }
    const std::string read = messages::format(
        words[Id::long_integer], {std::to_string(digits.size()), join(groups, words[Id::digit_groups])});
    return negative ? messages::format(words[Id::long_negative], {read}) : read;
}

// A number without exponent, "12" or "0.125": its whole part, and the
// digits after the point joined one by one.
std::string plain(std::string_view number, bool negative, const messages::Table& words) {
    const std::size_t point = number.find('.');
    const std::string integer = whole(number.substr(0, point), negative, words);
    if (point == std::string_view::npos) return integer;
    const std::string_view fraction = number.substr(point + 1);
    std::vector<std::string_view> digits;
    for (std::size_t i = 0; i < fraction.size(); ++i) digits.push_back(fraction.substr(i, 1));
    return messages::format(words[Id::decimal], {integer, join(digits, words[Id::fraction_digits])});
}

}  // namespace

std::optional<messages::Id> key_name(char character) {
    const auto found = std::ranges::find(key_names, character, &std::pair<char, Id>::first);
    if (found == std::end(key_names)) return std::nullopt;
    return found->second;
}

std::string reading(std::string_view text, const messages::Table& words) {
    // 1. The values without digits.
    if (text == "inf") return std::string(words[Id::infinity]);
    if (text == "-inf") return std::string(words[Id::minus_infinity]);
    if (text == "nan" || text == "-nan") return std::string(words[Id::not_a_number]);
    // 2. The sign goes before the first digits the listener hears, or first
    // of all, as a word, before a count of digits.
    const bool negative = text.starts_with('-');
    if (negative) text.remove_prefix(1);
    // 3. The exponent, a power of ten, without its leading zeros.
    const std::size_t e = text.find('e');
    if (e == std::string_view::npos) return plain(text, negative, words);
    std::string_view power = text.substr(e + 1);
    const bool below_one = power.starts_with('-');
    if (power.starts_with('-') || power.starts_with('+')) power.remove_prefix(1);
    const std::size_t significant = power.find_first_not_of('0');
    power = significant == std::string_view::npos ? "0" : power.substr(significant);
    return messages::format(words[below_one ? Id::exponent_negative : Id::exponent_positive],
                            {plain(text.substr(0, e), negative, words), power});
}

std::string said(Effect effect, char character, const Entry& before, const Entry& after,
                 const messages::Table& words) {
    switch (effect) {
    case Effect::insert:
        // 1. The key's name; a second "*" or "/" names the operation the
        // pair makes. After "Error" the entry starts anew.
        return name_after(before.error ? std::string_view() : before.text, character, words);
    case Effect::clear:
        return std::string(words[Id::cleared]);
    case Effect::back:
        // 2. What went, named as it was heard when typed; "Error" goes whole.
        if (before.error) return std::string(words[Id::cleared]);
        if (before.text.empty()) return std::string(words[Id::nothing_to_delete]);
        return messages::format(
            words[Id::deleted],
            {name_after(before.text.substr(0, before.text.size() - 1), before.text.back(), words)});
    case Effect::calculate:
        // 3. The result as a person reads it, or the failure.
        return after.error ? std::string(words[Id::error]) : reading(after.text, words);
    }
    return {};
}

}  // namespace speech
