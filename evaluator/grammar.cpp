// A recursive-descent parser, one function per level of the grammar, from
// the loosest binding to the tightest. Flat chains (1+1+...+1) are loops,
// so only real nesting recurses, and every cycle of the recursion passes
// through factor(), where the one depth guard stands.
#include "evaluator/grammar.h"

#include <algorithm>
#include <iterator>

#include "evaluator/failure.h"

namespace evaluator {
namespace {

class Parser {
public:
    explicit Parser(const std::vector<Token>& tokens) : tokens_(tokens) {}

    std::vector<Step> run() {
        sum();
        if (peek() != TokenKind::end) throw EvaluationFailure();
        return std::move(program_);
    }

private:
    // sum -> term {('+' | '-') term}
    void sum() { left_grouped(&Parser::term, kSumOperators); }

    // term -> factor {('*' | '/' | '//') factor}
    void term() { left_grouped(&Parser::factor, kTermOperators); }

    // factor -> '+' factor | '-' factor | power
    void factor() {
        DepthGuard guard(depth_);
        if (match(TokenKind::plus)) {
            factor();  // a unary plus leaves its operand unchanged
        } else if (match(TokenKind::minus)) {
            factor();
            program_.push_back({StepKind::negate});
        } else {
            power();
        }
    }

    // power -> atom ['**' factor]
    // The left operand is an atom, so -2**2 is -(2**2), and the right one a
    // factor, so 2**-1 parses and 2**3**2 groups from the right.
    void power() {
        atom();
        if (match(TokenKind::power)) {
            factor();
            emit(BinaryOperator::power);
        }
    }

    // atom -> integer | decimal | '(' sum ')'
    void atom() {
        const Token& token = tokens_[next_];
        if (token.kind == TokenKind::integer || token.kind == TokenKind::decimal) {
            ++next_;
            program_.push_back({StepKind::literal, token});
        } else if (match(TokenKind::left_paren)) {
            sum();
            if (!match(TokenKind::right_paren)) throw EvaluationFailure();
        } else {
            throw EvaluationFailure();
        }
    }

    struct Infix {
        TokenKind token;
        BinaryOperator binary;
    };
    static constexpr Infix kSumOperators[] = {
        {TokenKind::plus, BinaryOperator::add},
        {TokenKind::minus, BinaryOperator::subtract},
    };
    static constexpr Infix kTermOperators[] = {
        {TokenKind::star, BinaryOperator::multiply},
        {TokenKind::slash, BinaryOperator::divide},
        {TokenKind::floor_divide, BinaryOperator::floor_divide},
    };

    // Operands joined by any of `operators`, grouped from the left. A loop,
    // so that a flat chain of any length does not nest.
    template <std::size_t N>
    void left_grouped(void (Parser::*operand)(), const Infix (&operators)[N]) {
        (this->*operand)();
        while (true) {
            const auto found = std::ranges::find(operators, peek(), &Infix::token);
            if (found == std::end(operators)) return;
            ++next_;
            (this->*operand)();
            emit(found->binary);
        }
    }

    class DepthGuard {
    public:
        explicit DepthGuard(int& depth) : depth_(depth) {
            if (++depth_ > kMaxDepth) throw EvaluationFailure();
        }
        ~DepthGuard() { --depth_; }
        DepthGuard(const DepthGuard&) = delete;
        DepthGuard& operator=(const DepthGuard&) = delete;

    private:
        int& depth_;
    };

    TokenKind peek() const { return tokens_[next_].kind; }

    // The list ends with an `end` token that nothing matches, so next_
    // never passes it.
    bool match(TokenKind kind) {
        if (peek() != kind) return false;
        ++next_;
        return true;
    }

    void emit(BinaryOperator binary) { program_.push_back({StepKind::binary, {}, binary}); }

    const std::vector<Token>& tokens_;
    std::size_t next_ = 0;
    int depth_ = 0;
    std::vector<Step> program_;
};

}  // namespace

std::vector<Step> parse(const std::vector<Token>& tokens) { return Parser(tokens).run(); }

}  // namespace evaluator
