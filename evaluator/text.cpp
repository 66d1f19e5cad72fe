// The text of a result. The digits of a binary64 value come first, as the
// shortest string that reads back to it (std::to_chars); laying them out in
// fixed or exponent notation is a separate step.
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <variant>

#include "evaluator/evaluator.h"

namespace evaluator {
namespace {

// Decimal exponents E shown in fixed notation (x = d1.d2...dn * 10^E); the
// others are shown in exponent notation. From 10^16 on, fixed notation
// would pad the digits with zeros that read as digits of the value (1e+16,
// not 10000000000000000.0), and below 10^-4 the run of leading zeros grows
// hard to count.
constexpr int kMinFixedExponent = -4;
constexpr int kMaxFixedExponent = 15;

// The shortest round-trip decimal digits of a finite x >= 0 (no trailing
// zeros; "0" for zero) and the exponent E of x = d1.d2...dn * 10^E.
struct Decimal {
    std::string digits;
    int exponent;
};

Decimal shortest(double x) {
    char buffer[32];  // "d.dddddddddddddddde+308" is 24 characters
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::scientific);
    const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    const std::size_t e = text.find('e');
    Decimal decimal{std::string(1, text[0]), 0};
    if (e > 1) decimal.digits.append(text.substr(2, e - 2));
    decimal.exponent = std::atoi(std::string(text.substr(e + 1)).c_str());
    return decimal;
}

std::string binary64_text(double x) {
    if (std::isnan(x)) return "nan";
    if (std::isinf(x)) return x > 0 ? "inf" : "-inf";
    std::string text = std::signbit(x) ? "-" : "";
    const auto [digits, exponent] = shortest(std::fabs(x));
    const int n = static_cast<int>(digits.size());
    if (exponent >= kMinFixedExponent && exponent <= kMaxFixedExponent) {
        // Fixed notation, always with a digit after the point:
        // 0.0001 (E=-4), 0.5, 3.5, 2.0, 1000000000000000.0 (E=15).
        const int p = exponent + 1;  // digits before the point
        if (p <= 0) {
            text += "0.";
            text.append(static_cast<std::size_t>(-p), '0');
            text += digits;
        } else if (p >= n) {
            text += digits;
            text.append(static_cast<std::size_t>(p - n), '0');
            text += ".0";
        } else {
            text.append(digits, 0, static_cast<std::size_t>(p));
            text += '.';
            text.append(digits, static_cast<std::size_t>(p));
        }
    } else {
        // Exponent notation, at least two exponent digits:
        // 1e-05 (E=-5), 1.5e-05, 1e+16 (E=16), 5e-324, 1.7976931348623157e+308.
        text += digits[0];
        if (n > 1) {
            text += '.';
            text.append(digits, 1);
        }
        text += exponent < 0 ? "e-" : "e+";
        const int magnitude = std::abs(exponent);
        if (magnitude < 10) text += '0';
        text += std::to_string(magnitude);
    }
    return text;
}

}  // namespace

std::string number_text(const Number& number) {
    if (const auto* integer = std::get_if<mpz_class>(&number)) return integer->get_str(10);
    return binary64_text(std::get<double>(number));
}

}  // namespace evaluator
