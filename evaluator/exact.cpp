// Exact integers on GMP. The bound is checked twice where that is cheap: an
// estimate before the work rules out what is certainly too large, and the
// result itself is checked after, as its size is then known exactly.
#include "evaluator/exact.h"

#include <cmath>
#include <string>

#include "evaluator/convert.h"
#include "evaluator/failure.h"

namespace evaluator::exact {
namespace {

// Bits of |z|; zero has none.
std::size_t bits(const mpz_class& z) {
    return z == 0 ? 0 : mpz_sizeinbase(z.get_mpz_t(), 2);
}

mpz_class bounded(mpz_class z) {
    if (bits(z) > kMaxIntegerBits) throw EvaluationFailure();
    return z;
}

// log10(2) = 0.30102999..., rounded up, so that the digit limit below errs
// on the side of letting a literal through to the exact check.
constexpr double kLog10Of2RoundedUp = 0.30103;

// A literal of n significant digits is at least 10^(n-1), so it has more
// than (n-1) * log2(10) bits: this many digits can never fit.
constexpr std::size_t kMaxIntegerDigits =
    static_cast<std::size_t>(kMaxIntegerBits * kLog10Of2RoundedUp) + 2;

}  // namespace

mpz_class literal(std::string_view digits) {
    // Only an all-zero literal has leading zeros (the lexer sees to that).
    const std::size_t first = digits.find_first_not_of('0');
    if (first == std::string_view::npos) return 0;
    digits.remove_prefix(first);
    if (digits.size() > kMaxIntegerDigits) throw EvaluationFailure();
    return bounded(mpz_class(std::string(digits), 10));
}

mpz_class negate(const mpz_class& a) { return -a; }

mpz_class add(const mpz_class& a, const mpz_class& b) { return bounded(a + b); }

mpz_class subtract(const mpz_class& a, const mpz_class& b) { return bounded(a - b); }

mpz_class multiply(const mpz_class& a, const mpz_class& b) {
    // A product of nonzero factors has at least bits(a) + bits(b) - 1 bits.
    if (a != 0 && b != 0 && bits(a) + bits(b) - 1 > kMaxIntegerBits) throw EvaluationFailure();
    return bounded(a * b);
}

double divide(const mpz_class& a, const mpz_class& b) {
    if (b == 0) throw EvaluationFailure();
    return quotient_to_binary64(a, b);
}

mpz_class floor_divide(const mpz_class& a, const mpz_class& b) {
    if (b == 0) throw EvaluationFailure();
    mpz_class q;
    mpz_fdiv_q(q.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
    return bounded(q);  // |q| <= |a| + 1, so this can fail only at the bound's edge
}

mpz_class power(const mpz_class& a, const mpz_class& b) {
    if (b == 0) return 1;
    if (a == 0) return 0;
    if (a == 1) return 1;
    if (a == -1) return mpz_odd_p(b.get_mpz_t()) ? -1 : 1;
    // |a| >= 2 from here, so |a|^b has at least b + 1 bits: an exponent
    // beyond the bound fails before it is even converted to a machine word.
    // (GMP compares with unsigned long, which is narrower than size_t on
    // 64-bit Windows.)
    if (b > static_cast<unsigned long>(kMaxIntegerBits)) throw EvaluationFailure();
    const unsigned long exponent = b.get_ui();
    // log2|a| from its leading bits; the estimate is off by far less than
    // the margin of one bit allowed here.
    long exp2 = 0;
    const double mantissa = mpz_get_d_2exp(&exp2, a.get_mpz_t());
    const double log2_a = static_cast<double>(exp2) + std::log2(std::fabs(mantissa));
    if (static_cast<double>(exponent) * log2_a > static_cast<double>(kMaxIntegerBits) + 1) {
        throw EvaluationFailure();
    }
    mpz_class result;
    mpz_pow_ui(result.get_mpz_t(), a.get_mpz_t(), exponent);
    return bounded(result);
}

}  // namespace evaluator::exact
