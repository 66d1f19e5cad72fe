// What "=" costs: evaluate and number_text together, for typical entries,
// for integers near the size bound, and for the slowest entries of about
// 1,000 characters that could be built against the bounds. The goals are a
// few microseconds for a typical entry and under 20 ms for the slowest.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "evaluator/evaluator.h"

namespace {

std::string repeat(const std::string& piece, std::size_t count, const std::string& separator = "") {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += (i ? separator : "") + piece;
    return text;
}

struct Entry {
    std::string name;
    std::string text;
};

std::vector<Entry> entries() {
    return {
        // Typical entries.
        {"typical/sum", "2+3"},
        {"typical/half", "7/2"},
        {"typical/tenths", "0.1+0.2"},
        {"typical/third", "1/3"},
        {"typical/product", "99999999999*99999999999"},
        {"typical/mixed", "12.5*4-3//2+2**10"},
        {"typical/fractional power", "46.81954306000776**26.373387198430486"},
        {"typical/subnormal power", "7.5**-360.25"},
        // One integer near the size bound (65,536 bits), and just over it.
        {"bound/3**41000", "3**41000"},
        {"bound/2**65535", "2**65535"},
        {"bound/10**19000+1", "10**19000+1"},
        {"bound/2**65536 fails", "2**65536"},
        {"bound/9**9**9 fails", "9**9**9"},
        // About 1,000 characters each, built to cost the most.
        {"slowest/sum of 3**41000", repeat("3**41000", 111, "+")},
        {"slowest/products near the bound", repeat("3**20500*3**20500", 55, "-")},
        {"slowest/quotients of big integers", repeat("3**41000//3**20500", 52, "+")},
        {"slowest/true quotients of big integers", repeat("3**41000/3**40990", 52, "+")},
        {"slowest/tiny quotients", repeat("1/3**41000", 90, "+")},
        {"slowest/squares of big integers", repeat("(3**20500)**2", 71, "+")},
        {"slowest/parentheses at the depth bound", repeat("(", 499) + "1" + repeat(")", 499)},
        {"slowest/signs at the depth bound", repeat("-", 499) + "1"},
        {"slowest/power chain at the depth bound", repeat("1", 250, "**")},
        {"slowest/flat chain", repeat("1", 500, "+")},
        {"slowest/fractional powers", repeat("46.81954306000776**26.373387198430486", 26, "+")},
        {"slowest/1000-digit integer", repeat("9", 1000)},
        {"slowest/1000-digit decimal", "0." + repeat("3", 998)},
        {"slowest/long decimal to inf", repeat("9", 999) + "."},
    };
}

void evaluate_entry(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        try {
            benchmark::DoNotOptimize(evaluator::number_text(evaluator::evaluate(text)));
        } catch (const evaluator::EvaluationFailure&) {
            // A failure is an outcome like a result: what it costs counts.
        }
    }
    state.SetLabel(std::to_string(text.size()) + " characters");
}

}  // namespace

int main(int argc, char** argv) {
    for (const Entry& entry : entries()) {
        benchmark::RegisterBenchmark(entry.name.c_str(), evaluate_entry, entry.text)
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
