// The arithmetic language, entry by entry: each table is one rule, run by
// one loop, comparing the result's text (which carries the kind: 2 is not
// 2.0) or the failure.
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "evaluator/evaluator.h"
#include "evaluator/exact.h"
#include "evaluator/grammar.h"

namespace {

using evaluator::EvaluationFailure;
using evaluator::evaluate;
using evaluator::Number;
using evaluator::number_text;

constexpr std::string_view kFails = "<failure>";
constexpr std::string_view kAnyResult = "<any result>";

struct Case {
    std::string_view entry;
    std::string_view shown;  // the result's text, kFails, or kAnyResult
};

// 10^400 as a decimal literal, too large for binary64: it reads as +inf.
const std::string kInfLiteral = "1" + std::string(400, '0') + ".";

// The text of the entry's result, or kFails. Anything but EvaluationFailure
// escaping is a fault of its own and fails the test.
std::string shown(std::string_view entry) {
    try {
        return number_text(evaluate(entry));
    } catch (const EvaluationFailure&) {
        return std::string(kFails);
    }
}

// Long entries are cut in the trace of a failure.
std::string trace(std::string_view entry) {
    constexpr std::size_t kShown = 120;
    if (entry.size() <= kShown) return std::string(entry);
    return std::string(entry.substr(0, kShown)) + "... (" + std::to_string(entry.size()) +
           " characters)";
}

void check(std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(trace(c.entry));
        if (c.shown == kAnyResult) {
            EXPECT_NE(shown(c.entry), kFails);
        } else {
            EXPECT_EQ(shown(c.entry), c.shown);
        }
    }
}

std::string repeat(std::string_view piece, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += piece;
    return text;
}

TEST(Tokens, LongestMatchLeadingZerosAndPoints) {
    check({
        {"00", "0"},
        {"000+1", "1"},
        {"07", kFails},
        {"1+07", kFails},
        {"07.5", "7.5"},
        {"00.5", "0.5"},
        {"007.", "7.0"},
        {"5.", "5.0"},
        {".5", "0.5"},
        {"1.2.3", kFails},  // the literals 1.2 and .3 in a row
        {"1..2", kFails},
        {".", kFails},
        {"...", kFails},
        {"(...)", kFails},
        {"...+1", kFails},
        {"1...", kFails},
        {"1 .5", kFails},
        {"12 34", kFails},
        {"  2 +  3  ", "5"},
        {"2 ** 3", "8"},
        {"2* *3", kFails},   // no token spans a space
        {"7/ /2", kFails},
        {"2***3", kFails},   // power, then star
        {"5////2", kFails},
        {"2**3*2", "16"},
        {"7//2*2", "6"},
        {"", kFails},
        {"   ", kFails},
        {"2x", kFails},      // characters outside the language
        {"1e5", kFails},
        {"1,5", kFails},
        {std::string_view("1\0", 2), kFails},
    });
}

TEST(Grammar, PrecedenceGroupingAndSigns) {
    check({
        {"2+3*4", "14"},
        {"(2+3)*4", "20"},
        {"10-4-3", "3"},
        {"100//7//2", "7"},
        {"2*3**2", "18"},
        {"-2**2", "-4"},
        {"(-2)**2", "4"},
        {"2**-1", "0.5"},
        {"2**3**2", "512"},
        {"(2**3)**2", "64"},
        {"2**-1**2", "0.5"},  // 2**(-(1**2))
        {"--5", "5"},
        {"5--3", "8"},
        {"5+-+-3", "8"},
        {"+5", "5"},
        {"-+-+-5", "-5"},
        {"((7))", "7"},
        {"2*(3+4)*5", "70"},
        {"*5", kFails},
        {"/2", kFails},
        {"**2", kFails},
        {"//2", kFails},
        {"5*", kFails},
        {"5-", kFails},
        {"2**", kFails},
        {"5*/2", kFails},
        {"2*-*2", kFails},
        {"5***2", kFails},
        {"1 2", kFails},
        {"2(3)", kFails},
        {"(2)(3)", kFails},
        {"(5", kFails},
        {"5)", kFails},
        {"()", kFails},
        {"(()", kFails},
        {")(", kFails},
    });
}

TEST(Grammar, ParsesTheWholeTextBeforeAnyArithmetic) {
    // The bounded power on the left would take a long time if evaluated
    // alone; the syntax error after it must be found first, and the work
    // of the left operand is never done.
    check({
        {"9**9**9+", kFails},
        {"1/0 1", kFails},
    });
}

TEST(ExactIntegers, Arithmetic) {
    check({
        {"99999999999*99999999999", "9999999999800000000001"},
        {"123456789012345678901234567890-123456789012345678901234567891", "-1"},
        {"7//2", "3"},
        {"-7//2", "-4"},
        {"7//-2", "-4"},
        {"-7//-2", "3"},
        {"6//3", "2"},
        {"0//5", "0"},
        {"7//0", kFails},
        {"0//0", kFails},
        {"0**0", "1"},
        {"5**0", "1"},
        {"0**5", "0"},
        {"(-2)**3", "-8"},
        {"(-1)**(10**100)", "1"},      // huge exponents with trivial bases
        {"(-1)**(10**100+1)", "-1"},
        {"1**(10**100)", "1"},
        {"0**(10**100)", "0"},
        {"-0", "0"},
        {"0*-1", "0"},
        {"2**64", "18446744073709551616"},
        {"-(2**64)+1", "-18446744073709551615"},
    });
}

TEST(Binary64, LiteralsAndArithmetic) {
    const std::string tiny = "0." + std::string(400, '0') + "1";
    const std::string min_subnormal = "0." + std::string(323, '0') + "5";
    const std::string near_max = "1" + std::string(308, '0') + ".";
    check({
        {"7/2", "3.5"},
        {"6/3", "2.0"},
        {"1/10", "0.1"},
        {"0.1+0.2", "0.30000000000000004"},
        {"1/3", "0.3333333333333333"},
        {"-0.", "-0.0"},
        {"-0.+0", "0.0"},
        {"0*-1.", "-0.0"},
        {"-0.*-1", "0.0"},
        {"0/-5", "-0.0"},
        {"-0/5", "0.0"},     // the negation of an exact zero is zero
        {"0/0", kFails},
        {"1/-0.", kFails},
        {"5.0/0", kFails},
        {"2**53+1.", "9007199254740992.0"},
        {"2**1024/2", "8.98846567431158e+307"},
        {"2**1025/2", kFails},
        {"10**400/10**399", "10.0"},
        {"10**400+0.5", kFails},
        {"(10**400)*0.", kFails},     // the conversion fails first
        {"1/10**400", "0.0"},
        {"-1/10**400", "-0.0"},
        {"1000000000000000.", "1000000000000000.0"},
        {"10000000000000000.", "1e+16"},
        {"0.0001", "0.0001"},
        {"0.00001", "1e-05"},
        {kInfLiteral, "inf"},
        {"-" + kInfLiteral, "-inf"},
        {kInfLiteral + "-" + kInfLiteral, "nan"},
        {kInfLiteral + "*0", "nan"},
        {near_max + "*10", "inf"},
        {"-" + near_max + "*10", "-inf"},
        {tiny, "0.0"},
        {min_subnormal, "5e-324"},
    });
}

// Integers beyond 53 bits, and quotients, round once to nearest, ties to
// even, also into the subnormal range.
TEST(Binary64, ConversionsRoundOnceToNearestEven) {
    check({
        {"(2**53+1)*1.", "9007199254740992.0"},      // tie, down to even
        {"(2**53+3)*1.", "9007199254740996.0"},      // tie, up to even
        {"(2**53+1)*2/2", "9007199254740992.0"},
        {"(2**1024-2**970-1)*1.", "1.7976931348623157e+308"},
        {"(2**1024-2**970)*1.", kFails},             // rounds up past the largest
        {"(2**1024-2**970)/1", kFails},
        {"1/2**1074", "5e-324"},
        {"1/2**1075", "0.0"},                        // tie between 0 and 2^-1074
        {"3/2**1076", "5e-324"},
        {"3/2**1075", "1e-323"},                     // tie, up to the even 2*2^-1074
        {"(2**100+1)/2**1175", "5e-324"},            // just above the tie: no double rounding
        {"1/(2**1075-1)", "5e-324"},
        {"-1/2**1074", "-5e-324"},
        {"(2**2000+1)/(2**1000)", "1.0715086071862673e+301"},
        {"1/(3*2**1000)", "3.110878728344063e-302"},
    });
}

TEST(Binary64, FloorQuotient) {
    check({
        {"7.5//2", "3.0"},
        {"-7.5//2", "-4.0"},
        {"7.5//-2", "-4.0"},
        {"-7.5//-2", "3.0"},
        {"3//-0.5", "-6.0"},
        {"-0.//1", "-0.0"},
        {"0.//-1", "-0.0"},
        {"1//0.1", "9.0"},
        {"5.0//0.0", kFails},
        {"5//-0.", kFails},
        {"0.//0", kFails},
        {kInfLiteral + "//2", "nan"},
        {"5.//" + kInfLiteral, "0.0"},
        {"-5.//" + kInfLiteral, "-1.0"},
        {"1e308", kFails},
        {"(2**1023)*1.//0.5", "inf"},
    });
}

TEST(Binary64, Power) {
    const std::string nan = "(" + kInfLiteral + "-" + kInfLiteral + ")";
    check({
        {"2**-1", "0.5"},
        {"-2**-2", "-0.25"},
        {"4**.5", "2.0"},
        {"2**0.5", "1.4142135623730951"},
        {"(-2)**-1", "-0.5"},
        {"(-2.)**2", "4.0"},
        {"(-2.)**3", "-8.0"},
        {"(-8)**0.5", kFails},
        {"(-8.)**(1/3)", kFails},
        {"0**-1", kFails},
        {"0.0**-1", kFails},
        {"0.**2", "0.0"},
        {"(-0.)**3", "-0.0"},
        {"(-0.)**2", "0.0"},
        {"(-0.)**0.5", "0.0"},
        {"10.0**400", kFails},
        {"10**-400", "0.0"},
        {"2.**-1074", "5e-324"},
        {"1.**" + kInfLiteral, "1.0"},
        {"(-1.)**" + kInfLiteral, "1.0"},
        {"2.**" + kInfLiteral, "inf"},
        {"2.**-" + kInfLiteral, "0.0"},
        {"0.5**" + kInfLiteral, "0.0"},
        {"0.5**-" + kInfLiteral, "inf"},
        {kInfLiteral + "**-1", "0.0"},
        {"-" + kInfLiteral + "**-1", "-0.0"},       // a sign before a power applies to the power
        {"(-" + kInfLiteral + ")**-1", "-0.0"},
        {"(-" + kInfLiteral + ")**3", "-inf"},
        {"(-" + kInfLiteral + ")**2", "inf"},
        {"(-" + kInfLiteral + ")**0.5", "inf"},
        {nan + "**0", "1.0"},
        {nan + "**1", "nan"},
        {"1.**" + nan, "1.0"},
        {"2.**" + nan, "nan"},
        {"(-1.)**3", "-1.0"},
        {"(-1.)**(2**60)", "1.0"},
        {"(2**1023)**2.", kFails},
    });
}

// Powers are correctly rounded: the binary64 value nearest the exact power,
// whichever C library the program runs on. The first rows lie within a
// thousandth of an ulp or less of a tie between two binary64 values (the
// rounding error of each is given), where a C library's pow tends to pick
// the wrong one; then powers that one C library or another misses by more,
// and powers rounded into the subnormal range, at and around ties.
TEST(Binary64, PowerIsCorrectlyRounded) {
    check({
        {"46.81954306000776**26.373387198430486", "1.134547187034158e+44"},   // -0.4987 ulp
        {"86.30287060750679**16.876070865318205", "4.704345088440163e+32"},   // +0.4998 ulp
        {"27.226698923040107**13.34967258159778", "1.4345419667424258e+19"},  // +0.4993 ulp
        {"81.42339594170076**1.0394001024402648", "96.83512696244541"},        // +0.4997 ulp
        {"24.652104222612508**-2.743056231560228", "0.00015207794144057974"},  // -0.4964 ulp
        {"5.9**-125", "4.4004647329126214e-97"},
        {"9**-178", "1.395832544209847e-170"},
        {"2**1023.9999999999999", "1.7976931348621742e+308"},
        {"10**-320", "1e-320"},
        {"7.5**-360.25", "5.74354283e-316"},
        {"0.5**1074.3", "5e-324"},
        {"2**-1074.5", "5e-324"},       // 0.707 of the smallest subnormal
        {"2**-1075", "0.0"},            // a tie between 0 and the smallest: even
        {"4**-537.5", "0.0"},           // the same tie, from a fractional exponent
        {"3**-679", "0.0"},
        {"1.0000001**7200000000", kFails},  // beyond the finite range
    });
}

TEST(Text, Binary64Layout) {
    struct BitCase {
        double value;
        std::string_view text;
    };
    const BitCase cases[] = {
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {std::bit_cast<double>(uint64_t{1}), "5e-324"},
        {std::bit_cast<double>(uint64_t{0x000fffffffffffff}), "2.225073858507201e-308"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {-std::numeric_limits<double>::max(), "-1.7976931348623157e+308"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
        {-std::numeric_limits<double>::quiet_NaN(), "nan"},
        // Both sides of each boundary between the notations.
        {0.0001, "0.0001"},
        {0.00009999999999999999, "9.999999999999999e-05"},
        {0.00001, "1e-05"},
        {0.000015, "1.5e-05"},
        {1e15, "1000000000000000.0"},
        {9999999999999998.0, "9999999999999998.0"},
        {1e16, "1e+16"},
        {123456789012345678.0, "1.2345678901234568e+17"},
        {1e100, "1e+100"},
        {0.5, "0.5"},
        {123.456, "123.456"},
        {100.0, "100.0"},
        {0.001234, "0.001234"},
    };
    for (const BitCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(number_text(Number(c.value)), c.text);
    }
}

TEST(Text, ExactIntegers) {
    EXPECT_EQ(number_text(Number(mpz_class(0))), "0");
    EXPECT_EQ(number_text(Number(mpz_class(-42))), "-42");
    EXPECT_EQ(shown("10**30"), "1" + std::string(30, '0'));
}

// The size of exact integers and the depth of nesting are bounded, so that
// an evaluation never keeps the window busy or runs out of stack.
TEST(Bounds, SizeOfExactIntegers) {
    const std::string bits = std::to_string(evaluator::kMaxIntegerBits);
    const std::string largest = "2**" + std::to_string(evaluator::kMaxIntegerBits - 1);
    check({
        {largest, kAnyResult},
        {largest + "-1+" + largest, kAnyResult},  // exactly bits wide
        {"2**" + bits, kFails},
        {largest + "+" + largest, kFails},
        {largest + "*2", kFails},
        {"(" + largest + ")//1*2//2", kFails},
        {"(" + largest + "*2)//2", kFails},
        // Exact results of 10,000 digits are shown in full.
        {"10**10000", "1" + std::string(10000, '0')},
        {"9**9**9", kFails},
        {"(" + largest + ")**2", kFails},
        {"3**" + bits, kFails},
        {"2**(10**100)", kFails},
        // A literal of 20,000 digits is beyond the bound; one of zeros is zero.
        {std::string(20000, '9'), kFails},
        {std::string(20000, '0'), "0"},
        // Decimal literals are not exact integers: a long one is just inf.
        {std::string(20000, '9') + ".", "inf"},
    });
}

TEST(Bounds, NestingDepth) {
    const std::size_t depth = evaluator::kMaxDepth;
    check({
        {repeat("-", depth - 1) + "5", depth % 2 == 0 ? "-5" : "5"},
        {repeat("-", depth) + "5", kFails},
        {repeat("(", depth - 1) + "1" + repeat(")", depth - 1), "1"},
        {repeat("(", depth) + "1" + repeat(")", depth), kFails},
        {repeat("1**", depth - 1) + "1", "1"},
        {repeat("1**", depth) + "1", kFails},
        // Far beyond the bound, the parser fails rather than exhausting the
        // stack.
        {repeat("(", 1'000'000), kFails},
    });
}

TEST(Bounds, FlatChainsAreNotNesting) {
    check({
        {"1" + repeat("+1", 99'999), "100000"},
        {"2" + repeat("*1", 99'999), "2"},
        {"1" + repeat("-1", 99'999), "-99998"},
        {"1." + repeat("/1", 99'999), "1.0"},
    });
}

// Random expressions: an integer result's text evaluates to itself, and a
// finite binary64 result's text reads back to the same double.
TEST(Properties, ResultTextsReadBack) {
    std::mt19937_64 random(20261215);
    const char* const operators[] = {"+", "-", "*", "/", "//", "**"};
    auto operand = [&]() -> std::string {
        switch (random() % 4) {
        case 0: return std::to_string(random() % 100000);
        case 1: return std::to_string(random() % 1000) + "." + std::to_string(random() % 1000);
        case 2: return "." + std::to_string(random() % 100);
        default: return std::to_string(random());
        }
    };
    int integers = 0;
    int binary64s = 0;
    for (int i = 0; i < 20000; ++i) {
        std::string entry = operand();
        const int length = 1 + static_cast<int>(random() % 4);
        for (int k = 0; k < length; ++k) entry += operators[random() % 6] + operand();
        Number result;
        try {
            result = evaluate(entry);
        } catch (const EvaluationFailure&) {
            continue;
        }
        const std::string text = number_text(result);
        SCOPED_TRACE(entry + " = " + text);
        if (std::holds_alternative<mpz_class>(result)) {
            ++integers;
            EXPECT_EQ(shown(text), text);
        } else if (std::isfinite(std::get<double>(result))) {
            ++binary64s;
            double back = 0;
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), back);
            ASSERT_EQ(error, std::errc());
            EXPECT_EQ(end, text.data() + text.size());
            EXPECT_EQ(std::bit_cast<uint64_t>(back), std::bit_cast<uint64_t>(std::get<double>(result)));
        }
    }
    EXPECT_GT(integers, 1000);
    EXPECT_GT(binary64s, 1000);
}

TEST(Properties, EveryDoubleTextReadsBack) {
    std::mt19937_64 random(7);
    for (int i = 0; i < 100000; ++i) {
        const double value = std::bit_cast<double>(random());
        if (!std::isfinite(value)) continue;
        const std::string text = number_text(Number(value));
        SCOPED_TRACE(text);
        double back = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), back);
        ASSERT_EQ(error, std::errc());
        ASSERT_EQ(end, text.data() + text.size());
        ASSERT_EQ(std::bit_cast<uint64_t>(back), std::bit_cast<uint64_t>(value));
    }
}

}  // namespace
