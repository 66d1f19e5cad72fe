// The one failure of the evaluator, in a header of its own so that each
// phase (tokens, grammar, exact and binary64 arithmetic) can throw it
// without including the public interface that is built on them.
#pragma once

#include <exception>

namespace evaluator {

// The one failure of evaluation and of result text: bad syntax, a zero
// divisor, an overflow, a bound exceeded. It carries no detail on purpose:
// every cause is shown to the user alike.
class EvaluationFailure : public std::exception {
public:
    const char* what() const noexcept override { return "evaluation failure"; }
};

}  // namespace evaluator
