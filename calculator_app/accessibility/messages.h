// The words a screen reader is given, in one table: the keys' names, what a
// key says it did, and the parts of a result's reading. English is compiled
// in; a catalogue of the user's language replaces any of them (catalogue.h).
// Each English message is marked N_ with a comment for translators above
// it, where xgettext finds both: the comment ends on the line before the
// entry, and the entry stays on one line.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <utility>

// Marks a message for extraction; it stays the English text.
#define N_(text) text

namespace messages {

// The messages. Each has its English text in `english`, in this order.
enum class Id : std::size_t {
    all_clear,
    backspace,
    divide,
    times,
    minus,
    plus,
    point,
    equals,
    display,
    press,
    power,
    floor_divide,
    cleared,
    deleted,
    nothing_to_delete,
    error,
    decimal,
    fraction_digits,
    negative,
    exponent_positive,
    exponent_negative,
    infinity,
    minus_infinity,
    not_a_number,
    long_integer,
    long_negative,
    digit_groups,
    // Not a message: how many there are. New messages go above it.
    count,
};

inline constexpr std::size_t count = static_cast<std::size_t>(Id::count);

// A message and its English text.
struct English {
    Id id;
    std::string_view text;
};

// Each message's English text. A message that takes arguments is a format
// with "%s" (or "%1$s", "%2$s" in the order a language needs them); a
// translation must use each argument once. The English readings of results
// keep a number's written form wherever the voice, behind the speech
// server's handling of symbols, reads it as a person would, since braille
// displays show the same text; words only where it does not.
inline constexpr English english[] = {
    // Translators: the name of the key that clears the whole entry (AC).
    {Id::all_clear, N_("all clear")},
    // Translators: the name of the key that erases the last character typed.
    {Id::backspace, N_("backspace")},
    // Translators: the name of the division key (÷), and what it says when pressed.
    {Id::divide, N_("divide")},
    // Translators: the name of the multiplication key (×), and what it says when pressed.
    {Id::times, N_("times")},
    // Translators: the name of the subtraction key (−), and what it says when pressed.
    {Id::minus, N_("minus")},
    // Translators: the name of the addition key (+), and what it says when pressed.
    {Id::plus, N_("plus")},
    // Translators: the name of the key that types the decimal separator (.), and
    // what it says when pressed. Name it by what it means, with the word your
    // language reads the separator with in results (as in "%1$s point %2$s" below:
    // German "Komma"), though the key shows a point in every language.
    {Id::point, N_("point")},
    // Translators: the name of the key that calculates the result (=).
    {Id::equals, N_("equals")},
    // Translators: what the display is, which screen readers tell after its name
    // (the number it shows).
    {Id::display, N_("display")},
    // Translators: the name of the action that presses a key, which screen readers
    // on Windows say for a button (its default action): the word Windows itself
    // uses for pressing a button in your language.
    {Id::press, N_("Press")},
    // Translators: said when the multiplication key is pressed a second time
    // in a row, which makes the two signs raise to a power (2 × × 3 is 2 to the 3rd).
    {Id::power, N_("power")},
    // Translators: said when the division key is pressed a second time in a row,
    // which makes the two signs a division rounded down to a whole number.
    {Id::floor_divide, N_("floor divide")},
    // Translators: said after the entry was cleared.
    {Id::cleared, N_("cleared")},
    // Translators: said after backspace erased a character; %s is what was erased:
    // a digit (0 to 9) or the words above for divide, times, minus, plus, point,
    // power and floor divide, each as it is written there. Write it so that it
    // is grammatical and cannot be misheard with every one of them: the word
    // for "deleted" first, then a comma if your language needs a pause, so
    // that it is never heard as part of an operator ("divided by deleted"),
    // and in a form that needs no agreement with the word (no gender or
    // case). No colon: screen readers speak it as a word.
    {Id::deleted, N_("deleted %s")},
    // Translators: said when backspace is pressed on an empty entry.
    {Id::nothing_to_delete, N_("nothing to delete")},
    // Translators: said when a calculation fails; the display shows the English
    // word "Error" whatever the language.
    {Id::error, N_("Error")},
    // Translators: a result with digits after the decimal point, such as 0.125.
    // %1$s is the whole-number part as already read (0), %2$s the digits after the
    // point, joined by the next message (1 2 5). Write the word your language says
    // for the decimal separator. Not the written sign: the speech server that
    // screen readers speak through on Linux splits "0.125" into "0 .125", which
    // the English voice reads "zero dot one two five".
    {Id::decimal, N_("%1$s point %2$s")},
    // Translators: how two neighbouring digits after the decimal point are
    // joined: %1$s is the digits so far, %2$s the next digit. With a space between
    // them, the voice reads them one by one ("one two five"), as a person reads
    // them; written together it would read them as one number ("one hundred
    // twenty-five").
    {Id::fraction_digits, N_("%1$s %2$s")},
    // Translators: a negative result; %s is the number's reading without its sign.
    // English keeps the written minus sign, which its voice reads as "minus".
    {Id::negative, N_("-%s")},
    // Translators: a result with a positive power of ten, such as 1e+16 (one times
    // ten to the sixteenth); %1$s is the number before the power, %2$s the power
    // without leading zeros. English keeps the written form, which its voice reads
    // "one e plus sixteen"; where your language's voice reads the letter e as a
    // word ("and") or a sound, write the power in words ("%1$s times ten to the
    // %2$s").
    {Id::exponent_positive, N_("%1$se+%2$s")},
    // Translators: a result with a negative power of ten, such as 1e-07 (one times
    // ten to the minus seventh); %1$s is the number before the power, %2$s the
    // power without its sign and leading zeros (7). English writes the minus in
    // words, since its voice does not read the sign of 1e-7.
    {Id::exponent_negative, N_("%1$s e minus %2$s")},
    // Translators: a result that is infinitely large.
    {Id::infinity, N_("infinity")},
    // Translators: a result that is infinitely large and negative.
    {Id::minus_infinity, N_("minus infinity")},
    // Translators: a result that is not a number (nan), such as infinity minus infinity.
    {Id::not_a_number, N_("not a number")},
    // Translators: a whole number too long for a voice to name as one number,
    // read as a count of digits and then the digits in groups of three: %1$s is
    // how many digits (more than your language's voice names as one number: 16
    // or more in English, 15 or more in most languages, 5 or more in Japanese
    // and Chinese), %2$s the groups, joined by the message after next. If the
    // noun after a number changes with the number in your language, write it
    // without needing that ("number of digits %1$s, %2$s").
    // No colon or semicolon: screen readers speak them as words ("colon").
    {Id::long_integer, N_("%1$s digits, %2$s")},
    // Translators: a negative whole number read as its count of digits and its
    // groups (the message before): %s is that reading. The sign goes first, as
    // a word for negative: a minus after the count ("20 digits, minus 18") would
    // sound like a subtraction.
    {Id::long_negative, N_("negative, %s")},
    // Translators: how two neighbouring groups of three digits of a long whole
    // number are joined: %1$s is the groups so far, %2$s the next group. Each
    // group should be read as a number of its own with a short pause between;
    // a space alone may make your language's voice read them as one number.
    {Id::digit_groups, N_("%1$s, %2$s")},
};

// Whether `table` holds the messages in the order of Id: the entry at
// index i is the message i. Two messages swapped would otherwise compile,
// and every translation would be said for the wrong key.
constexpr bool in_order(std::span<const English> table) {
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i].id != static_cast<Id>(i)) return false;
    }
    return true;
}
static_assert(std::size(english) == count, "english has one entry for each message of Id");
static_assert(in_order(english), "english lists the messages in the order of Id");

// A table of every message in one language.
class Table {
public:
    // The English table.
    Table();
    // The language of the catalogue the messages came from, as msgcat names
    // it ("de", "pt_br"); "" for English.
    const std::string& language() const { return language_; }
    void set_language(std::string language) { language_ = std::move(language); }
    // The message `id` in this table's language.
    std::string_view operator[](Id id) const { return text_[static_cast<std::size_t>(id)]; }
    // Sets the message `id`.
    void set(Id id, std::string text) { text_[static_cast<std::size_t>(id)] = std::move(text); }

private:
    std::string language_;
    std::array<std::string, count> text_;
};

// `pattern` with its arguments put in: "%s" takes the next argument, "%N$s"
// the Nth, "%%" is a percent sign. An argument that is not there, or any
// other directive, is kept as it is written.
std::string format(std::string_view pattern, std::initializer_list<std::string_view> arguments);

}  // namespace messages
