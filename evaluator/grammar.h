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

enum class Operation {
    literal,  // push the value of `literal`
    negate,
    add,
    subtract,
    multiply,
    divide,
    floor_divide,
    power,
};

struct Step {
    Operation operation;
    Token literal;  // for Operation::literal only
};

// The program of a whole entry: its steps leave exactly one value. Throws
// EvaluationFailure if the tokens are not one sum, or nest deeper than
// kMaxDepth.
std::vector<Step> parse(const std::vector<Token>& tokens);

}  // namespace evaluator
