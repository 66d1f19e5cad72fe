// What a screen reader says after each key, from the key and the entry
// before and after it.
#include "calculator_app/accessibility/speech.h"

#include <string_view>

#include <gtest/gtest.h>

namespace {

using speech::Effect;

// The keys' spoken names, as the key table gives them.
constexpr speech::Name names[] = {
    {'/', "divide"}, {'*', "times"}, {'7', "7"}, {'8', "8"}, {'9', "9"}, {'-', "minus"},
    {'4', "4"},      {'5', "5"},     {'6', "6"}, {'+', "plus"}, {'1', "1"}, {'2', "2"},
    {'3', "3"},      {'.', "point"}, {'0', "0"},
};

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
    // "=" says the result whole, signs, point and letters in words.
    {Effect::calculate, '\0', {"1/3"}, {"0.3333333333333333"}, "0 point 3333333333333333"},
    {Effect::calculate, '\0', {"3-5"}, {"-2"}, "minus 2"},
    {Effect::calculate, '\0', {"0-1/2"}, {"-0.5"}, "minus 0 point 5"},
    {Effect::calculate, '\0', {"2**64"}, {"18446744073709551616"}, "18446744073709551616"},
    {Effect::calculate, '\0', {"10.0**16"}, {"1e+16"}, "1 e plus 16"},
    {Effect::calculate, '\0', {"1/10.0**5"}, {"1e-05"}, "1 e minus 05"},
    {Effect::calculate, '\0', {"0-10.0**400"}, {"-inf"}, "minus infinity"},
    {Effect::calculate, '\0', {"x"}, {"nan"}, "not a number"},
    {Effect::calculate, '\0', {"1/0"}, {"", true}, "Error"},
    {Effect::calculate, '\0', {""}, {"", true}, "Error"},
};

TEST(Speech, SayWhatEachKeyChanged) {
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "effect " << static_cast<int>(c.effect) << " '"
                                        << c.character << "' on \"" << c.before.text << "\"");
        EXPECT_EQ(speech::said(c.effect, c.character, c.before, c.after, names), c.said);
    }
}

}  // namespace
