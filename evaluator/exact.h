// Exact integer arithmetic, bounded in size so that no entry can keep the
// window busy: every operation checks, before it does the work, whether its
// result could exceed kMaxIntegerBits.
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

// The value of an integer literal (digits only). Fails beyond the bound.
mpz_class integer_literal(std::string_view digits);

mpz_class exact_add(const mpz_class& a, const mpz_class& b);
mpz_class exact_subtract(const mpz_class& a, const mpz_class& b);
mpz_class exact_multiply(const mpz_class& a, const mpz_class& b);

// The floor of a / b, rounded toward negative infinity. Fails for b = 0.
mpz_class exact_floor_divide(const mpz_class& a, const mpz_class& b);

// a raised to b, for b >= 0; 0**0 is 1. Fails beyond the bound.
mpz_class exact_power(const mpz_class& a, const mpz_class& b);

}  // namespace evaluator
