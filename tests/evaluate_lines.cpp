// Evaluates entries, one a line on standard input, and writes for each the
// text that "=" would show: the result's text, or "Error". The window is
// left out so that builds for different systems can be compared line by
// line on the same entries.
#include <iostream>
#include <new>
#include <string>

#include "evaluator/evaluator.h"

int main() {
    std::ios::sync_with_stdio(false);
    std::string entry;
    while (std::getline(std::cin, entry)) {
        if (!entry.empty() && entry.back() == '\r') entry.pop_back();
        try {
            std::cout << evaluator::number_text(evaluator::evaluate(entry)) << '\n';
        } catch (const evaluator::EvaluationFailure&) {
            std::cout << "Error\n";
        } catch (const std::bad_alloc&) {
            std::cout << "Error\n";
        }
    }
    return std::cout.good() ? 0 : 1;
}
