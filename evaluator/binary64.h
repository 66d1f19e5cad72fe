// Binary64 values: literals, and the operators' rules for binary64 operands.
// add, subtract, multiply and negate are plain IEEE 754 arithmetic; the
// others go beyond it where a result would have no meaning (a zero divisor,
// an overflowing power). The same verbs for exact integers are in exact.h.
#pragma once

#include <string_view>

namespace evaluator::binary64 {

// The binary64 value nearest a decimal literal (digits with one point),
// ties to even. Too large gives +inf and too small a subnormal or +0.0:
// a literal never fails.
double literal(std::string_view text);

inline double negate(double x) { return -x; }
inline double add(double a, double b) { return a + b; }
inline double subtract(double a, double b) { return a - b; }
inline double multiply(double a, double b) { return a * b; }

// a / b; fails for a zero divisor of either sign.
double divide(double a, double b);

// The floor of a / b as a binary64 value; fails for a zero divisor.
double floor_divide(double a, double b);

// x raised to y. Fails for a zero base with a negative exponent, a
// negative base with an exponent that is not whole, and overflow.
double power(double x, double y);

}  // namespace evaluator::binary64
