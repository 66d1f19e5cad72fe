// Exact integer arithmetic, bounded in size so that no entry can keep the
// window busy: every operation checks, before it does the work, whether its
// result could exceed kMaxIntegerBits. The same verbs for binary64 operands
// are in binary64.h.
#pragma once

#include <cstddef>
#include <string_view>

#include <gmpxx.h>

namespace evaluator {

// The largest exact integer, in bits: 2^65536 has 19,729 decimal digits,
// so results of 10,000 digits and more are shown exactly, while the
// costliest single operation under this bound (a power, or the decimal
// text of its result) stays well under a millisecond.
inline constexpr std::size_t kMaxIntegerBits = 65536;

namespace exact {

// The value of an integer literal (digits only). Fails beyond the bound.
mpz_class literal(std::string_view digits);

// -a, which is never beyond the bound when a is not.
mpz_class negate(const mpz_class& a);

mpz_class add(const mpz_class& a, const mpz_class& b);
mpz_class subtract(const mpz_class& a, const mpz_class& b);
mpz_class multiply(const mpz_class& a, const mpz_class& b);

// The one operation on integers whose result is not an integer: the
// binary64 value nearest the exact quotient a / b, rounded once. Fails for
// b = 0 and beyond the largest finite binary64 value.
double divide(const mpz_class& a, const mpz_class& b);

// The floor of a / b, rounded toward negative infinity. Fails for b = 0.
mpz_class floor_divide(const mpz_class& a, const mpz_class& b);

// a raised to b, for b >= 0; 0**0 is 1. Fails beyond the bound.
mpz_class power(const mpz_class& a, const mpz_class& b);

}  // namespace exact

}  // namespace evaluator
