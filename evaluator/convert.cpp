// Conversions through MPFR, which rounds correctly however large the
// integers are, and for powers as well. The exponent range is narrowed to
// binary64's only for the final rounding, which takes the first rounding's
// error into account, so that subnormals come out as if rounded once.
#include "evaluator/convert.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include <mpfr.h>

#include "evaluator/failure.h"

namespace evaluator {
namespace {

// Integers of up to 53 bits are exact in binary64, and so is plain
// arithmetic on them up to its one rounding: no MPFR needed.
constexpr std::size_t kExactBits = 53;

class Real {
public:
    explicit Real(mpfr_prec_t precision) { mpfr_init2(value_, precision); }
    // Holds z exactly.
    explicit Real(const mpz_class& z)
        : Real(std::max<mpfr_prec_t>(mpz_sizeinbase(z.get_mpz_t(), 2), MPFR_PREC_MIN)) {
        mpfr_set_z(value_, z.get_mpz_t(), MPFR_RNDN);
    }
    ~Real() { mpfr_clear(value_); }
    Real(const Real&) = delete;
    Real& operator=(const Real&) = delete;

    mpfr_ptr get() { return value_; }

private:
    mpfr_t value_;
};

// binary64's exponent range in MPFR's terms (significands in [0.5, 1)):
// the smallest subnormal is 2^-1074 = 0.5 * 2^-1073, the largest finite
// value just under 2^1024.
constexpr mpfr_exp_t kMinExponent = -1073;
constexpr mpfr_exp_t kMaxExponent = 1024;

// Finishes a 53-bit value rounded to nearest in MPFR's wide exponent range,
// `ternary` being the sign of that rounding's error: applies binary64's
// range and subnormal precision. Fails on overflow.
double finish(Real& rounded, int ternary) {
    const mpfr_exp_t saved_min = mpfr_get_emin();
    const mpfr_exp_t saved_max = mpfr_get_emax();
    mpfr_set_emin(kMinExponent);
    mpfr_set_emax(kMaxExponent);
    ternary = mpfr_check_range(rounded.get(), ternary, MPFR_RNDN);
    mpfr_subnormalize(rounded.get(), ternary, MPFR_RNDN);
    const double result = mpfr_get_d(rounded.get(), MPFR_RNDN);
    mpfr_set_emin(saved_min);
    mpfr_set_emax(saved_max);
    if (std::isinf(result)) throw EvaluationFailure();
    return result;
}

}  // namespace

double to_binary64(const mpz_class& z) {
    if (mpz_sizeinbase(z.get_mpz_t(), 2) <= kExactBits) return z.get_d();
    Real exact(z);
    Real rounded(kExactBits);
    const int ternary = mpfr_set(rounded.get(), exact.get(), MPFR_RNDN);
    return finish(rounded, ternary);
}

double quotient_to_binary64(const mpz_class& a, const mpz_class& b) {
    if (mpz_sizeinbase(a.get_mpz_t(), 2) <= kExactBits &&
        mpz_sizeinbase(b.get_mpz_t(), 2) <= kExactBits) {
        return a.get_d() / b.get_d();  // one IEEE rounding of exact operands; 0/-5 is -0.0
    }
    Real dividend(a);
    Real divisor(b);
    Real rounded(kExactBits);
    const int ternary = mpfr_div(rounded.get(), dividend.get(), divisor.get(), MPFR_RNDN);
    return finish(rounded, ternary);
}

double power_to_binary64(double x, double y) {
    Real base(kExactBits);
    Real exponent(kExactBits);
    mpfr_set_d(base.get(), x, MPFR_RNDN);  // exact: both have 53 bits
    mpfr_set_d(exponent.get(), y, MPFR_RNDN);
    Real rounded(kExactBits);
    const int ternary = mpfr_pow(rounded.get(), base.get(), exponent.get(), MPFR_RNDN);
    return finish(rounded, ternary);
}

}  // namespace evaluator
