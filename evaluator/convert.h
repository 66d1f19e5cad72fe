// Correctly rounded results in binary64: the value nearest an exact one (an
// integer, a quotient of integers, a power), with one rounding to nearest,
// ties to even, however large the integers are and whatever the platform's
// math library would give. These are conversions, not operator rules; the
// rules that use them are in exact.h and binary64.h.
#pragma once

#include <gmpxx.h>

namespace evaluator {

// The binary64 value nearest z. Fails if that is beyond the largest finite
// value.
double to_binary64(const mpz_class& z);

// The binary64 value nearest the exact quotient a / b, for b != 0,
// subnormals included. Fails if that is beyond the largest finite value.
double quotient_to_binary64(const mpz_class& a, const mpz_class& b);

// The binary64 value nearest the exact power x^y, for finite x > 0 and
// finite y, subnormals included. Fails if that is beyond the largest finite
// value. (A C library's pow may be off by an ulp, and differently on each
// system; this is the same everywhere.)
double power_to_binary64(double x, double y);

}  // namespace evaluator
