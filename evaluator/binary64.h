// Binary64 values: how they arise from literals and exact integers, and the
// operations whose rules go beyond plain IEEE 754 arithmetic.
#pragma once

#include <string_view>

#include <gmpxx.h>

namespace evaluator {

// The binary64 value nearest a decimal literal (digits with one point),
// ties to even. Too large gives +inf and too small a subnormal or +0.0:
// a literal never fails.
double decimal_literal(std::string_view text);

// The binary64 value nearest z, ties to even. Fails if that is beyond the
// largest finite value.
double to_binary64(const mpz_class& z);

// The binary64 value nearest the exact quotient a / b, ties to even,
// subnormals included. Fails for b = 0 and beyond the finite range.
double exact_quotient(const mpz_class& a, const mpz_class& b);

// a / b; fails for a zero divisor of either sign.
double binary64_divide(double a, double b);

// The floor of a / b as a binary64 value; fails for a zero divisor.
double floor_quotient(double a, double b);

// x raised to y. Fails for a zero base with a negative exponent, a
// negative base with an exponent that is not whole, and overflow.
double binary64_power(double x, double y);

}  // namespace evaluator
