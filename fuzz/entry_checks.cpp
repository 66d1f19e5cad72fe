// The checks read results back through the evaluator itself and through
// std::from_chars, so a fault in the result text shows up as a value that
// does not survive its own round trip.
#include "fuzz/entry_checks.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <ctime>
#include <exception>
#include <system_error>
#include <variant>

#include "evaluator/evaluator.h"

namespace entry_checks {
namespace {

// The CPU time of this thread: what the evaluation itself costs, not the
// time other processes on a busy machine take from it, which would make a
// wall-clock budget fail by chance.
std::chrono::microseconds cpu_time() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) +
           std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::nanoseconds(now.tv_nsec));
}

// Long entries are cut in messages: the file that holds them is at hand.
constexpr std::size_t kShownCharacters = 120;

[[noreturn]] void fail(std::string_view entry, const std::string& what) {
    std::string message = what + " for entry \"";
    message += entry.substr(0, kShownCharacters);
    if (entry.size() > kShownCharacters) message += "...";
    message += "\" (" + std::to_string(entry.size()) + " characters)";
    throw CheckFailure(message);
}

// The result of `evaluated` (the input's entry, or a text read back from its
// result), or monostate for an evaluation failure; any other exception
// breaks property 1. `entry` names the input in messages.
using Outcome = std::variant<std::monostate, evaluator::Number>;

Outcome outcome(std::string_view entry, std::string_view evaluated) {
    try {
        return evaluator::evaluate(evaluated);
    } catch (const evaluator::EvaluationFailure&) {
        return std::monostate();
    } catch (const std::exception& e) {
        fail(entry, std::string("evaluate threw ") + e.what() + " on \"" +
                        std::string(evaluated.substr(0, kShownCharacters)) + "\"");
    } catch (...) {
        fail(entry, "evaluate threw a non-standard exception");
    }
}

// Sets `text` to the result's text; false when number_text fails with the
// one evaluation failure, which is an allowed outcome.
bool text_of(std::string_view entry, const evaluator::Number& number, std::string& text) {
    try {
        text = evaluator::number_text(number);
        return true;
    } catch (const evaluator::EvaluationFailure&) {
        return false;
    } catch (const std::exception& e) {
        fail(entry, std::string("number_text threw ") + e.what());
    } catch (...) {
        fail(entry, "number_text threw a non-standard exception");
    }
}

// 2. An integer's text is a sum of one literal with at most a sign, so it
//    must evaluate to itself.
void check_integer(std::string_view entry, const std::string& text) {
    const Outcome again = outcome(entry, text);
    const auto* number = std::get_if<evaluator::Number>(&again);
    if (!number || !std::holds_alternative<mpz_class>(*number)) {
        fail(entry, "integer text \"" + text.substr(0, kShownCharacters) + "\" does not evaluate to an integer");
    }
    std::string reread;
    if (!text_of(entry, *number, reread) || reread != text) {
        fail(entry, "integer text \"" + text.substr(0, kShownCharacters) + "\" does not evaluate to itself");
    }
}

// 3. A finite value's text reads back to the same bits; 4. infinities and
//    NaN have their fixed texts.
void check_binary64(std::string_view entry, double value, const std::string& text) {
    if (std::isnan(value)) {
        if (text != "nan") fail(entry, "NaN shown as \"" + text + "\"");
        return;
    }
    if (std::isinf(value)) {
        if (text != (value > 0 ? "inf" : "-inf")) fail(entry, "infinity shown as \"" + text + "\"");
        return;
    }
    const auto bits = std::bit_cast<std::uint64_t>(value);
    double parsed = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (error != std::errc() || end != text.data() + text.size() ||
        std::bit_cast<std::uint64_t>(parsed) != bits) {
        fail(entry, "binary64 text \"" + text + "\" does not read back to the same bits");
    }
    // Fixed notation uses admitted characters only, so "=" can be pressed
    // on it again: it must give the very same value.
    if (text.find('e') != std::string::npos) return;
    const Outcome again = outcome(entry, text);
    const auto* number = std::get_if<evaluator::Number>(&again);
    const double* reread = number ? std::get_if<double>(number) : nullptr;
    if (!reread || std::bit_cast<std::uint64_t>(*reread) != bits) {
        fail(entry, "binary64 text \"" + text + "\" does not evaluate to the same bits");
    }
}

}  // namespace

std::string entry_from_bytes(const std::uint8_t* data, std::size_t size) {
    std::string entry(size, ' ');
    for (std::size_t i = 0; i < size; ++i) {
        const char c = static_cast<char>(data[i]);
        entry[i] = kAdmitted.find(c) != std::string_view::npos ? c : kAdmitted[data[i] % kAdmitted.size()];
    }
    return entry;
}

void check_entry(std::string_view entry, std::chrono::microseconds budget) {
    const std::chrono::microseconds start = cpu_time();
    const Outcome result = outcome(entry, entry);
    if (const auto* number = std::get_if<evaluator::Number>(&result)) {
        std::string text;
        if (text_of(entry, *number, text)) {
            if (const auto* value = std::get_if<double>(number)) {
                check_binary64(entry, *value, text);
            } else {
                check_integer(entry, text);
            }
        }
    }
    // 5. The CPU time of the evaluation, re-reading included, is within
    //    the budget.
    const std::chrono::microseconds spent = cpu_time() - start;
    if (spent > budget) {
        fail(entry, "took " + std::to_string(spent.count()) + " us of CPU time, over the budget of " +
                        std::to_string(budget.count()) + " us");
    }
}

}  // namespace entry_checks
