// Writes COUNT entries for the differential check, one a line, from a fixed
// seed: the same file on every run. The entries reach every operator with
// both kinds of number, and the corners where systems tend to differ:
// powers with fractional and negative exponents, quotients in the subnormal
// range, integers far beyond binary64, literals at the ends of its range.
// Usage: generate_entries COUNT [SEED]
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <initializer_list>
#include <string>
#include <string_view>

namespace {

std::mt19937_64 random_bits;

// A whole number in [low, high].
long long between(long long low, long long high) {
    return std::uniform_int_distribution<long long>(low, high)(random_bits);
}

bool one_in(int n) { return between(1, n) == 1; }

std::string join(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (std::string_view part : parts) text += part;
    return text;
}

// `count` digits, the first not zero.
std::string digits(long long count) {
    std::string text;
    for (long long i = 0; i < count; ++i) text += static_cast<char>('0' + between(i == 0 ? 1 : 0, 9));
    return text;
}

std::string integer() {
    switch (between(0, 3)) {
    case 0: return std::to_string(between(0, 9));
    case 1: return digits(between(1, 8));
    case 2: return digits(between(9, 20));
    default: return digits(between(21, 400));  // beyond binary64's exact range
    }
}

// A decimal literal: digits with one point, anywhere, as the keys type it.
std::string decimal() {
    switch (between(0, 4)) {
    case 0: return join({digits(between(1, 3)), "."});
    case 1: return join({".", digits(between(1, 17))});
    case 2: return join({"0.", std::string(static_cast<std::size_t>(between(0, 330)), '0'),
                         digits(between(1, 17))});
    case 3: return join({digits(between(290, 320)), ".", digits(2)});
    default: return join({digits(between(1, 6)), ".", digits(between(1, 16))});
    }
}

std::string number() { return one_in(2) ? integer() : decimal(); }

const char* const operators[] = {"+", "-", "*", "/", "//", "**"};

std::string expression(int depth) {
    if (depth == 0 || one_in(3)) {
        std::string operand = number();
        if (one_in(5)) operand = join({"-", operand});
        if (one_in(10)) operand = join({"(", operand, ")"});
        return operand;
    }
    std::string left = expression(depth - 1);
    std::string right = expression(depth - 1);
    const char* op = operators[between(0, 5)];
    if (std::string(op) == "**" && right.size() > 6) right = std::to_string(between(-30, 30));
    const std::string text = join({left, op, right});
    return one_in(4) ? join({"(", text, ")"}) : text;
}

// x ** y with a fractional or negative exponent: the math library's pow,
// where systems differ unless it is correctly rounded.
std::string power() {
    const std::string base = one_in(4) ? digits(between(1, 4))
                                       : join({digits(between(1, 3)), ".", digits(between(1, 16))});
    std::string exponent;
    switch (between(0, 3)) {
    case 0: exponent = join({"-", std::to_string(between(1, 400))}); break;
    case 1: exponent = join({".", digits(between(1, 16))}); break;
    case 2: exponent = join({"-", digits(between(1, 2)), ".", digits(between(1, 16))}); break;
    default: exponent = join({digits(between(1, 2)), ".", digits(between(1, 16))}); break;
    }
    return join({base, "**", exponent});
}

// Quotients near and below the smallest normal value, 2^-1022 ~ 2.2e-308.
std::string subnormal_quotient() {
    const std::string dividend = one_in(2) ? digits(between(1, 17))
                                           : join({digits(between(1, 3)), ".", digits(5)});
    return join({dividend, "/10**", std::to_string(between(300, 345))});
}

// Integers of hundreds or thousands of digits, and their quotients.
std::string huge() {
    const std::string a = join({digits(between(1, 3)), "**", std::to_string(between(20, 2000))});
    const std::string b = integer();
    switch (between(0, 3)) {
    case 0: return join({a, "/", b});
    case 1: return join({a, "//", b});
    case 2: return join({a, "-", a, "+", b});
    default: return join({a, "*", decimal()});
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: generate_entries COUNT [SEED]\n");
        return 2;
    }
    const long count = std::strtol(argv[1], nullptr, 10);
    random_bits.seed(argc == 3 ? std::strtoull(argv[2], nullptr, 10) : 20261215);
    for (long i = 0; i < count; ++i) {
        std::string entry;
        switch (i % 5) {
        case 0: entry = power(); break;
        case 1: entry = subnormal_quotient(); break;
        case 2: entry = huge(); break;
        default: entry = expression(3); break;
        }
        std::puts(entry.c_str());
    }
    return 0;
}
