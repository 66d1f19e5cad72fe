// The arithmetic language of the calculator's "=" key: exact integers of
// unbounded size and IEEE 754 binary64 values, decimal literals, the
// operators + - * / // **, unary signs and parentheses.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include <gmpxx.h>

#include "evaluator/failure.h"

namespace evaluator {

// The value of an expression: an exact integer or a binary64 value
// (signed zeros, infinities and NaN included).
using Number = std::variant<mpz_class, double>;

// The value of `text`. Throws EvaluationFailure for any text that is not a
// valid expression or whose evaluation fails; nothing else escapes.
Number evaluate(std::string_view text);

// The result text: plain decimal for an integer, the shortest round-trip
// form for a binary64 value (3.5, 2.0, 1e-05, 1e+16, inf, nan).
std::string number_text(const Number& number);

}  // namespace evaluator
