// The lexer. Spaces separate tokens and are otherwise dropped; no token
// spans a space, so "* *" is two stars. A literal is read as long as it can
// be: digits, then at most one point and more digits, so 1.2.3 is the
// literal 1.2 followed by the literal .3.
#include "evaluator/tokens.h"

#include "evaluator/failure.h"

namespace evaluator {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

class Lexer {
public:
    explicit Lexer(std::string_view text) : text_(text) {}

    std::vector<Token> run() {
        std::vector<Token> tokens;
        while (true) {
            while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
            if (pos_ == text_.size()) break;
            tokens.push_back(next());
        }
        tokens.push_back({TokenKind::end, {}});
        return tokens;
    }

private:
    Token next() {
        const std::size_t start = pos_;
        const char c = text_[pos_++];
        switch (c) {
        case '+': return {TokenKind::plus, {}};
        case '-': return {TokenKind::minus, {}};
        case '*': return {match('*') ? TokenKind::power : TokenKind::star, {}};
        case '/': return {match('/') ? TokenKind::floor_divide : TokenKind::slash, {}};
        case '(': return {TokenKind::left_paren, {}};
        case ')': return {TokenKind::right_paren, {}};
        case '.':
            // A point starts a literal only when a digit follows: ".", "..."
            // and "1..2" have no reading.
            if (!peek_digit()) throw EvaluationFailure();
            digits();
            return {TokenKind::decimal, text_.substr(start, pos_ - start)};
        default:
            if (!is_digit(c)) throw EvaluationFailure();
            digits();
            if (match('.')) {
                digits();
                return {TokenKind::decimal, text_.substr(start, pos_ - start)};
            }
            return integer(text_.substr(start, pos_ - start));
        }
    }

    // An integer literal may begin with zero only if it is all zeros (00 is
    // zero, 07 is an error); decimal literals may have any leading zeros.
    static Token integer(std::string_view digits) {
        if (digits.size() > 1 && digits[0] == '0' &&
            digits.find_first_not_of('0') != std::string_view::npos) {
            throw EvaluationFailure();
        }
        return {TokenKind::integer, digits};
    }

    bool match(char expected) {
        if (pos_ < text_.size() && text_[pos_] == expected) {
            ++pos_;
            return true;
        }
        return false;
    }

    bool peek_digit() const { return pos_ < text_.size() && is_digit(text_[pos_]); }

    void digits() {
        while (peek_digit()) ++pos_;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

}  // namespace

std::vector<Token> tokenize(std::string_view text) { return Lexer(text).run(); }

}  // namespace evaluator
