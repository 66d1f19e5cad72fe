// The lexer: splits an entry into tokens, longest match first.
#pragma once

#include <string_view>
#include <vector>

namespace evaluator {

enum class TokenKind {
    integer,       // 42, 0, 000
    decimal,       // 1.5, 5., .5, 007.
    plus,
    minus,
    star,
    slash,
    floor_divide,  // //
    power,         // **
    left_paren,
    right_paren,
    end,           // after the last token, so the parser never reads past the end
};

struct Token {
    TokenKind kind;
    std::string_view text;  // the literal's characters; a view into the entry
};

// The tokens of `text`, closed by one `end` token. Throws EvaluationFailure
// on a character outside the language, a point that starts no literal, or
// an integer literal with a leading zero (07).
std::vector<Token> tokenize(std::string_view text);

}  // namespace evaluator
