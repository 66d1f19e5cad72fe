// evaluate(): tokens, then the whole parse, then a loop over the program
// with a stack of Numbers. Each operator dispatches once on the kinds of its
// operands: for two exact integers the exact rule applies (its "/" gives a
// binary64 value; a negative power is left to binary64); otherwise both
// become binary64 values and the binary64 rule applies.
#include "evaluator/evaluator.h"

#include <cstdlib>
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

Number arithmetic(BinaryOperator binary, const Number& left, const Number& right) {
    const auto* a = std::get_if<mpz_class>(&left);
    const auto* b = std::get_if<mpz_class>(&right);
    if (a && b) {
        switch (binary) {
        case BinaryOperator::add: return exact::add(*a, *b);
        case BinaryOperator::subtract: return exact::subtract(*a, *b);
        case BinaryOperator::multiply: return exact::multiply(*a, *b);
        case BinaryOperator::divide: return exact::divide(*a, *b);
        case BinaryOperator::floor_divide: return exact::floor_divide(*a, *b);
        case BinaryOperator::power:
            if (*b >= 0) return exact::power(*a, *b);
            break;  // a negative exponent is a binary64 power
        }
    }
    // Either operand may fail to convert, even where the other would decide
    // the result: a 400-digit integer times 0. fails.
    const double x = as_binary64(left);
    const double y = as_binary64(right);
    switch (binary) {
    case BinaryOperator::add: return binary64::add(x, y);
    case BinaryOperator::subtract: return binary64::subtract(x, y);
    case BinaryOperator::multiply: return binary64::multiply(x, y);
    case BinaryOperator::divide: return binary64::divide(x, y);
    case BinaryOperator::floor_divide: return binary64::floor_divide(x, y);
    case BinaryOperator::power: return binary64::power(x, y);
    }
    std::abort();  // unreachable: the switch names every operator (-Wswitch) and each returns
}

}  // namespace

Number evaluate(std::string_view text) {
    const std::vector<Token> tokens = tokenize(text);
    const std::vector<Step> program = parse(tokens);
    std::vector<Number> stack;
    for (const Step& step : program) {
        switch (step.kind) {
        case StepKind::literal:
            stack.push_back(literal(step.literal));
            break;
        case StepKind::negate:
            stack.back() = negate(stack.back());
            break;
        case StepKind::binary: {
            // The parser emits each operator after both of its operands,
            // the left one first.
            Number right = std::move(stack.back());
            stack.pop_back();
            stack.back() = arithmetic(step.binary, stack.back(), right);
            break;
        }
        }
    }
    return std::move(stack.back());
}

}  // namespace evaluator
