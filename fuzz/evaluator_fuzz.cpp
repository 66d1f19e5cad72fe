// libFuzzer target: every input, mapped onto the admitted characters, goes
// through the entry checks; a broken check aborts, so libFuzzer keeps the
// input as a crash.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz/entry_checks.h"

namespace {

// The bounds keep each operation well under a millisecond natively, and
// scripts/fuzz caps inputs at 1,024 characters, so the slowest entries
// found by construction (about a hundred powers near the size bound) take
// a few milliseconds. 50 ms natively leaves a wide margin for what has not
// been thought of yet; the fuzzing build runs under ASan and UBSan and
// coverage counters, which slow our code several times over (GMP itself is
// not instrumented), hence four times that.
constexpr std::chrono::milliseconds kBudget{200};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        entry_checks::check_entry(entry_checks::entry_from_bytes(data, size), kBudget);
    } catch (const entry_checks::CheckFailure& failure) {
        std::fprintf(stderr, "%s\n", failure.what());
        std::abort();
    }
    return 0;
}
