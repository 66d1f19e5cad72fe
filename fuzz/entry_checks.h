// The properties every entry must keep, whatever its characters: shared by
// the libFuzzer target and the plain corpus replay, so that a finding
// replays under ctest through exactly the checks that found it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace entry_checks {

// The characters that "=" lets through to evaluation.
inline constexpr std::string_view kAdmitted = "0123456789.+-*/() ";

// A broken property; what() names it and shows the entry.
class CheckFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An entry over the admitted characters from arbitrary bytes. A byte that is
// already admitted stays itself, so text seeds and findings read as typed;
// any other byte picks an admitted character by its value.
std::string entry_from_bytes(const std::uint8_t* data, std::size_t size);

// Evaluates `entry` and checks, throwing CheckFailure on the first miss:
// 1. nothing but EvaluationFailure escapes evaluate or number_text;
// 2. an integer's text evaluates back to the same text;
// 3. a finite binary64 value's text reads back to the same bits, through
//    std::from_chars and, in fixed notation, through evaluate too;
// 4. infinities and NaN have their fixed texts;
// 5. the evaluation (re-reading included) takes at most `budget` of this
//    thread's CPU time.
void check_entry(std::string_view entry, std::chrono::microseconds budget);

}  // namespace entry_checks
