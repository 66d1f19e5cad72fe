// Binary64 rules. Conversions from exact integers go through MPFR, which
// rounds correctly however large the integers are; the exponent range is
// narrowed to binary64's only for the final rounding, so that subnormals
// are rounded once, as the hardware would.
#include "evaluator/binary64.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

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

bool is_odd_integer(double y) {
    return std::isfinite(y) && std::trunc(y) == y && std::fmod(y, 2.0) != 0.0;
}

}  // namespace

double decimal_literal(std::string_view text) {
    double value = 0.0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (end != text.data() + text.size()) throw EvaluationFailure();  // the lexer rules this out
    if (error == std::errc::result_out_of_range) {
        // from_chars reports both ends of the range alike. Only a literal
        // of at least 1 can overflow, and only one below 1 can underflow.
        const bool at_least_one =
            text.substr(0, text.find('.')).find_first_not_of('0') != std::string_view::npos;
        return at_least_one ? HUGE_VAL : 0.0;
    }
    if (error != std::errc()) throw EvaluationFailure();
    return value;
}

double to_binary64(const mpz_class& z) {
    if (mpz_sizeinbase(z.get_mpz_t(), 2) <= kExactBits) return z.get_d();
    Real exact(z);
    Real rounded(kExactBits);
    const int ternary = mpfr_set(rounded.get(), exact.get(), MPFR_RNDN);
    return finish(rounded, ternary);
}

double exact_quotient(const mpz_class& a, const mpz_class& b) {
    if (b == 0) throw EvaluationFailure();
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

double binary64_divide(double a, double b) {
    if (b == 0.0) throw EvaluationFailure();
    return a / b;
}

double floor_quotient(double a, double b) {
    if (b == 0.0) throw EvaluationFailure();
    // 1. The remainder with the sign of a; NaN for an infinite a.
    const double m = std::fmod(a, b);
    // 2. The quotient of what divides evenly.
    double d = (a - m) / b;
    // 3. A remainder against the divisor's sign means a truncated quotient
    //    that is one above the floor.
    if (m != 0.0 && (b < 0.0) != (m < 0.0)) d -= 1.0;
    double q;
    if (d != 0.0) {
        // 4. d is whole up to the rounding of step 2; snap it to the
        //    nearest whole number from below.
        q = std::floor(d);
        if (d - q > 0.5) q += 1.0;
    } else {
        // 4. A zero quotient keeps the sign the true quotient has.
        q = std::copysign(0.0, a / b);
    }
    // 5.
    return q;
}

double binary64_power(double x, double y) {
    // 1. Anything to the power zero is one, NaN included.
    if (y == 0.0) return 1.0;
    // 2.
    if (std::isnan(x)) return x;
    // 3.
    if (std::isnan(y)) return x == 1.0 ? 1.0 : y;
    // 4. An infinite exponent: the base's magnitude against one decides.
    if (std::isinf(y)) {
        if (std::fabs(x) == 1.0) return 1.0;
        return (y > 0.0) == (std::fabs(x) > 1.0) ? HUGE_VAL : 0.0;
    }
    const bool odd = is_odd_integer(y);
    // 5. An infinite base.
    if (std::isinf(x)) {
        if (y > 0.0) return odd ? x : HUGE_VAL;
        return odd ? std::copysign(0.0, x) : 0.0;
    }
    // 6. A zero base.
    if (x == 0.0) {
        if (y < 0.0) throw EvaluationFailure();
        return odd ? x : 0.0;
    }
    // 7. A negative base has a real power only for a whole exponent; the
    //    sign then follows the exponent's parity.
    bool negate = false;
    if (x < 0.0) {
        if (std::trunc(y) != y) throw EvaluationFailure();
        negate = odd;
        x = -x;
    }
    // 8.
    if (x == 1.0) return negate ? -1.0 : 1.0;
    // 9. Overflow fails; underflow to a subnormal or zero is a result.
    const double r = std::pow(x, y);
    if (std::isinf(r)) throw EvaluationFailure();
    return negate ? -r : r;
}

}  // namespace evaluator
