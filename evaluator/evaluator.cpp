// evaluate(): tokens, then the whole parse, then a loop over the program
// with a stack of Numbers. Each operator dispatches once on the kinds of its
// operands: for two exact integers the exact rule applies (its "/" gives a
// binary64 value; a negative power is left to binary64); otherwise both
// become binary64 values and the binary64 rule applies.
#include "evaluator/evaluator.h"

#include <utility>
#include <vector>

#include "evaluator/binary64.h"
#include "evaluator/convert.h"
#include "evaluator/exact.h"
#include "evaluator/grammar.h"
#include "evaluator/tokens.h"

namespace evaluator {
namespace {

Number literal(const Token& token) {
    if (token.kind == TokenKind::integer) return exact::literal(token.text);
    return binary64::literal(token.text);
}

// The number as a binary64 value: an integer is rounded to the nearest.
double as_binary64(const Number& number) {
    if (const auto* integer = std::get_if<mpz_class>(&number)) return to_binary64(*integer);
    return std::get<double>(number);
}

Number negate(const Number& number) {
    if (const auto* integer = std::get_if<mpz_class>(&number)) return exact::negate(*integer);
    return binary64::negate(std::get<double>(number));
}

Number arithmetic(Operation operation, const Number& left, const Number& right) {
    const auto* a = std::get_if<mpz_class>(&left);
    const auto* b = std::get_if<mpz_class>(&right);
    if (a && b) {
        switch (operation) {
        case Operation::add: return exact::add(*a, *b);
        case Operation::subtract: return exact::subtract(*a, *b);
        case Operation::multiply: return exact::multiply(*a, *b);
        case Operation::divide: return exact::divide(*a, *b);
        case Operation::floor_divide: return exact::floor_divide(*a, *b);
        case Operation::power:
            if (*b >= 0) return exact::power(*a, *b);
            break;  // a negative exponent is a binary64 power
        default: break;
        }
    }
    // Either operand may fail to convert, even where the other would decide
    // the result: a 400-digit integer times 0. fails.
    const double x = as_binary64(left);
    const double y = as_binary64(right);
    switch (operation) {
    case Operation::add: return binary64::add(x, y);
    case Operation::subtract: return binary64::subtract(x, y);
    case Operation::multiply: return binary64::multiply(x, y);
    case Operation::divide: return binary64::divide(x, y);
    case Operation::floor_divide: return binary64::floor_divide(x, y);
    case Operation::power: return binary64::power(x, y);
    default: throw EvaluationFailure();  // not a binary operator
    }
}

}  // namespace

Number evaluate(std::string_view text) {
    const std::vector<Token> tokens = tokenize(text);
    const std::vector<Step> program = parse(tokens);
    std::vector<Number> stack;
    for (const Step& step : program) {
        switch (step.operation) {
        case Operation::literal:
            stack.push_back(literal(step.literal));
            break;
        case Operation::negate:
            stack.back() = negate(stack.back());
            break;
        default: {
            // The parser emits each operator after both of its operands,
            // the left one first.
            Number right = std::move(stack.back());
            stack.pop_back();
            stack.back() = arithmetic(step.operation, stack.back(), right);
            break;
        }
        }
    }
    return std::move(stack.back());
}

}  // namespace evaluator
