// Binary64 rules: a literal read with one rounding, and the operators whose
// rules go beyond plain IEEE 754 arithmetic, each a list of cases in the
// order they are decided.
#include "evaluator/binary64.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "evaluator/convert.h"
#include "evaluator/failure.h"

namespace evaluator::binary64 {
namespace {

bool is_odd_integer(double y) {
    return std::isfinite(y) && std::trunc(y) == y && std::fmod(y, 2.0) != 0.0;
}

}  // namespace

double literal(std::string_view text) {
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

double divide(double a, double b) {
    if (b == 0.0) throw EvaluationFailure();
    return a / b;
}

double floor_divide(double a, double b) {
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
        // 4. A nonzero d is whole up to the rounding of step 2; snap it
        //    to the nearest whole number, a tie going down.
        q = std::floor(d);
        if (d - q > 0.5) q += 1.0;
    } else {
        // 5. A zero quotient keeps the sign the true quotient has.
        q = std::copysign(0.0, a / b);
    }
    return q;
}

double power(double x, double y) {
    // 1. Anything to the power zero is one, NaN included.
    if (y == 0.0) return 1.0;
    // 2. A NaN base gives NaN for any nonzero exponent.
    if (std::isnan(x)) return x;
    // 3. A NaN exponent gives NaN, except with a base of one.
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
    bool negative = false;
    if (x < 0.0) {
        if (std::trunc(y) != y) throw EvaluationFailure();
        negative = odd;
        x = -x;
    }
    // 8. A base of magnitude one gives one, with the sign of rule 7.
    if (x == 1.0) return negative ? -1.0 : 1.0;
    // 9. Any other power of a positive base, correctly rounded: overflow
    //    fails; underflow to a subnormal or zero is a result.
    const double r = power_to_binary64(x, y);
    return negative ? -r : r;
}

}  // namespace evaluator::binary64
