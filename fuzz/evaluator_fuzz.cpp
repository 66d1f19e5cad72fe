// libFuzzer target: every input, mapped onto the admitted characters, goes
// through the entry checks; a broken check aborts, so libFuzzer keeps the
// input as a crash.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz/entry_checks.h"

namespace {

// Natively the slowest entries built against the bounds (a hundred powers
// near the size bound, at 1,024 characters, the cap that scripts/fuzz sets)
// take under 10 ms. This build runs under ASan, UBSan and coverage
// counters, and GMP-heavy entries pay most: every limb buffer GMP grows
// goes through ASan's allocator, whose fresh blocks fault their pages in,
// so the same entry measured 1.5 ms natively and 200-300 ms here. One
// second of CPU time is thus two orders above the slowest native cost and
// still far below what a missing or misplaced bound costs (seconds to
// hours), which is what this check is for.
constexpr std::chrono::seconds kBudget{1};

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
