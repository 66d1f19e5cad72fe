// The parser: checks the whole token list against the grammar and turns it
// into a program in postfix order, so evaluation is a loop over a value
// stack. Nothing is computed while parsing: a text that does not parse
// does no arithmetic.
#pragma once

#include <string_view>
#include <vector>

#include "evaluator/tokens.h"

namespace evaluator {

// The deepest nesting of signs, powers and parentheses that parses. Each
// level costs a handful of parser frames, so this keeps the recursion far
// below the smallest stack it can run on (the 8 MiB main thread, and
// sanitizer builds with frames several times larger), while no hand-typed
// expression comes near it.
inline constexpr int kMaxDepth = 500;

// The operators that take two operands.
enum class BinaryOperator {
    add,
    subtract,
    multiply,
    divide,
    floor_divide,
    power,
};

// What one step of a program does to the value stack.
enum class StepKind {
    literal,  // push the value of `literal`
    negate,   // replace the top value by its negation
    binary,   // replace the top two values by `binary` applied to them,
              // the lower one as the left operand
};

struct Step {
    StepKind kind;
    Token literal{};                              // for StepKind::literal only
    BinaryOperator binary = BinaryOperator::add;  // for StepKind::binary only
};

// The program of a whole entry: its steps leave exactly one value. Throws
// EvaluationFailure if the tokens are not one sum, or nest deeper than
// kMaxDepth.
std::vector<Step> parse(const std::vector<Token>& tokens);

}  // namespace evaluator
