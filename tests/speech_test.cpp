// What a screen reader says after each key, from the key and the entry
// before and after it.
#include "calculator_app/accessibility/speech.h"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "evaluator/evaluator.h"
#ifndef _WIN32
#include "tests/voice.h"
#endif

namespace {

using speech::Effect;


struct Case {
    Effect effect;
    char character;
    speech::Entry before;
    speech::Entry after;
    std::string_view said;
};

// Each key says what it changed, never the whole entry.
constexpr Case cases[] = {
    // A character key says its name, however long the entry.
    {Effect::insert, '7', {""}, {"7"}, "7"},
    {Effect::insert, '0', {"123456789012345678901234567890"}, {"1234567890123456789012345678900"}, "0"},
    {Effect::insert, '.', {"1"}, {"1."}, "point"},
    {Effect::insert, '-', {"1"}, {"1-"}, "minus"},
    {Effect::insert, '+', {"1"}, {"1+"}, "plus"},
    {Effect::insert, '/', {"1"}, {"1/"}, "divide"},
    {Effect::insert, '*', {"1"}, {"1*"}, "times"},
    // A second "*" or "/" makes a power or a floor division; a third
    // starts a new operator.
    {Effect::insert, '*', {"2*"}, {"2**"}, "power"},
    {Effect::insert, '/', {"7/"}, {"7//"}, "floor divide"},
    {Effect::insert, '*', {"2**"}, {"2***"}, "times"},
    {Effect::insert, '*', {"2***"}, {"2****"}, "power"},
    // After "Error" the entry starts anew.
    {Effect::insert, '*', {"", true}, {"*"}, "times"},
    {Effect::insert, '5', {"", true}, {"5"}, "5"},
    {Effect::clear, '\0', {"12+3"}, {""}, "cleared"},
    {Effect::clear, '\0', {"", true}, {""}, "cleared"},
    // "⌫" names what it removed as it was heard when typed.
    {Effect::back, '\0', {"12"}, {"1"}, "deleted 2"},
    {Effect::back, '\0', {"2*"}, {"2"}, "deleted times"},
    {Effect::back, '\0', {"2**"}, {"2*"}, "deleted power"},
    {Effect::back, '\0', {"1e+16"}, {"1e+1"}, "deleted 6"},
    {Effect::back, '\0', {"inf"}, {"in"}, "deleted f"},
    {Effect::back, '\0', {""}, {""}, "nothing to delete"},
    {Effect::back, '\0', {"", true}, {""}, "cleared"},
    // "=" says the result as a person reads it: its written form where the
    // voice reads that right (braille shows the same text), words where it
    // does not (the point, after which digits go one by one), and a whole
    // number too long to name in groups.
    {Effect::calculate, '\0', {"1/3"}, {"0.3333333333333333"},
     "0 point 3 3 3 3 3 3 3 3 3 3 3 3 3 3 3 3"},
    {Effect::calculate, '\0', {"3-5"}, {"-2"}, "-2"},
    {Effect::calculate, '\0', {"0-1/2"}, {"-0.5"}, "-0 point 5"},
    {Effect::calculate, '\0', {"10**15-1"}, {"999999999999999"}, "999999999999999"},
    {Effect::calculate, '\0', {"2**64"}, {"18446744073709551616"},
     "20 digits, 18, 446, 744, 073, 709, 551, 616"},
    {Effect::calculate, '\0', {"0-10**17"}, {"-100000000000000000"},
     "negative, 18 digits, 100, 000, 000, 000, 000, 000"},
    {Effect::calculate, '\0', {"10.0**16"}, {"1e+16"}, "1e+16"},
    {Effect::calculate, '\0', {"0-1.5*10.0**300"}, {"-1.5e+300"}, "-1 point 5e+300"},
    {Effect::calculate, '\0', {"1/10.0**5"}, {"1e-05"}, "1 e minus 5"},
    {Effect::calculate, '\0', {"0-2.5/10.0**100"}, {"-2.5e-100"}, "-2 point 5 e minus 100"},
    {Effect::calculate, '\0', {"0.0**1"}, {"0.0"}, "0 point 0"},
    {Effect::calculate, '\0', {"0-0.0"}, {"-0.0"}, "-0 point 0"},
    {Effect::calculate, '\0', {"0-10.0**400"}, {"-inf"}, "minus infinity"},
    {Effect::calculate, '\0', {"10.0**400"}, {"inf"}, "infinity"},
    {Effect::calculate, '\0', {"x"}, {"nan"}, "not a number"},
    {Effect::calculate, '\0', {"1/0"}, {"", true}, "Error"},
    {Effect::calculate, '\0', {""}, {"", true}, "Error"},
};

TEST(Speech, SayWhatEachKeyChanged) {
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "effect " << static_cast<int>(c.effect) << " '"
                                        << c.character << "' on \"" << c.before.text << "\"");
        EXPECT_EQ(speech::said(c.effect, c.character, c.before, c.after, messages::Table()), c.said);
    }
}

// A message's arguments go where its language puts them: in turn, or by
// number where a translation reorders them; what is not an argument stays.
TEST(Speech, MessagesTakeTheirArguments) {
    struct Case {
        std::string_view pattern;
        std::string_view said;
    };
    constexpr Case cases[] = {
        {"deleted %s", "deleted A"},
        {"%s, then %s", "A, then B"},
        {"%2$s Komma %1$s", "B Komma A"},
        {"%1$s%2$s", "AB"},
        {"100%% %s", "100% A"},
        {"%3$s and %s %s %s", "%3$s and A B %s"},
        {"%d %0$s %1$x %", "%d %0$s %1$x %"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(messages::format(c.pattern, {"A", "B"}), c.said);
    }
}

// A translation joins digits as its language needs, in either order.
TEST(Speech, ATranslationJoinsDigitsAsItsLanguageNeeds) {
    struct Case {
        std::string_view fraction_digits;
        std::string_view digit_groups;
        std::string_view fraction_said;  // of 0.125
        std::string_view groups_said;    // of 1234567890123456
    };
    constexpr Case cases[] = {
        {"%1$s-%2$s", "(%1$s; %2$s)", "0 point 1-2-5",
         "16 digits, (((((1; 234); 567); 890); 123); 456)"},
        {"%2$s<%1$s", "%2$s_%1$s", "0 point 5<2<1", "16 digits, 456_123_890_567_234_1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fraction_digits);
        messages::Table words;
        words.set(messages::Id::fraction_digits, std::string(c.fraction_digits));
        words.set(messages::Id::digit_groups, std::string(c.digit_groups));
        EXPECT_EQ(speech::reading("0.125", words), c.fraction_said);
        EXPECT_EQ(speech::reading("1234567890123456", words), c.groups_said);
    }
}

// The longest whole number named is the voice's of the table's language,
// its region aside: a longer one is read as its count and its groups.
TEST(Speech, ReadsAWholeNumberByItsLanguagesVoice) {
    struct Case {
        std::string_view language;
        std::string_view result;
        std::string_view said;
    };
    constexpr Case cases[] = {
        {"", "562949953421312", "562949953421312"},
        {"de", "56294995342131", "56294995342131"},
        {"de", "562949953421312", "15 digits, 562, 949, 953, 421, 312"},
        {"pt_br", "-562949953421312", "negative, 15 digits, 562, 949, 953, 421, 312"},
        {"de_at", "562949953421312", "15 digits, 562, 949, 953, 421, 312"},
        {"ja", "5629", "5629"},
        {"ja", "56294", "5 digits, 56, 294"},
        {"zh_cn", "-56294.5", "negative, 5 digits, 56, 294 point 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + ": " + std::string(c.result));
        messages::Table words;
        words.set_language(std::string(c.language));
        EXPECT_EQ(speech::reading(c.result, words), c.said);
    }
}

#ifndef _WIN32  // the voice is the one a Linux desktop speaks with

// What a listener hears after "=" on `entry`, the result as the evaluator
// gives it to the display.
std::string said_after(const std::string& entry) {
    std::string shown;
    bool error = false;
    try {
        shown = evaluator::number_text(evaluator::evaluate(entry));
    } catch (const evaluator::EvaluationFailure&) {
        error = true;
    }
    return speech::said(Effect::calculate, '\0', {entry}, {shown, error}, messages::Table());
}

// A result is heard as a person reads it aloud: the voice makes the same
// sounds of what the reader is told as of the reading written out in words.
TEST(Speech, ResultsSoundAsAPersonReadsThem) {
    const std::string huge = "1" + std::string(400, '0') + ".";  // beyond binary64: infinite
    // The voice says the number 40 as the word it spells "fourty", not
    // "forty", and gives "and" only in its weak form (voice.h).
    struct Case {
        std::string entry;
        std::string_view heard;
        std::size_t groups = 0;  // only the first words: up to this many groups of digits
    };
    const Case cases[] = {
        {"1/3", "zero point three three three three three three three three three three three "
                "three three three three three"},
        {"9/4", "two point two five"},
        {"0-1/8", "minus zero point one two five"},
        {"0.1+0.2", "zero point three zero zero zero zero zero zero zero zero zero zero zero zero "
                    "zero zero zero four"},
        {"50.0", "fifty point zero"},
        {"10.0**16", "one e plus sixteen"},
        {"1/10.0**7", "one e minus seven"},
        {"0-1/10.0**7", "minus one e minus seven"},
        {"0-1.5*10.0**300", "minus one point five e plus three hundred"},
        {"0-" + huge, "minus infinity"},
        {huge + "-" + huge, "not a number"},
        {"1/0", "error"},
        // The longest whole number named as one, and the shortest read in groups.
        {"10**15-1", "nine hundred and ninety-nine trillion, nine hundred and ninety-nine "
                     "billion, nine hundred and ninety-nine million, nine hundred and "
                     "ninety-nine thousand, nine hundred and ninety-nine"},
        {"2**53+7", "sixteen digits, nine, zero zero seven, one hundred and ninety-nine, two "
                    "hundred and fifty-four, seven hundred and fourty, nine hundred and ninety-nine"},
        {"2**100", "thirty-one digits, one, two hundred and sixty-seven, six hundred and fifty, "
                   "six hundred, two hundred and twenty-eight, two hundred and twenty-nine, four "
                   "hundred and one, four hundred and ninety-six, seven hundred and three, two "
                   "hundred and five, three hundred and seventy-six"},
        {"0-2**100", "negative, thirty-one digits, one, two hundred and sixty-seven, six "
                     "hundred and fifty", 3},
        {"2**65535", "nineteen thousand seven hundred and twenty-nine digits, one, zero zero one, "
                     "seven hundred and sixty-four, nine hundred and sixty-five", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        std::string said = said_after(c.entry);
        if (c.groups) {
            std::size_t end = said.find(" digits");
            for (std::size_t i = 0; i <= c.groups && end != std::string::npos; ++i)
                end = said.find(", ", end + 1);
            said.resize(std::min(end, said.size()));
        }
        EXPECT_EQ(voice::phonemes(said), voice::phonemes(c.heard)) << "told \"" << said << '"';
    }
}

#endif

}  // namespace
