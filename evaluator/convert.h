// Correctly rounded conversions from exact integers to binary64: one
// rounding to nearest, ties to even, however large the integers are. These
// are conversions, not operator rules; the rules that use them are in
// exact.h and binary64.h.
#pragma once

#include <gmpxx.h>

namespace evaluator {

// The binary64 value nearest z. Fails if that is beyond the largest finite
// value.
double to_binary64(const mpz_class& z);

// The binary64 value nearest the exact quotient a / b, for b != 0,
// subnormals included. Fails if that is beyond the largest finite value.
double quotient_to_binary64(const mpz_class& a, const mpz_class& b);

}  // namespace evaluator
