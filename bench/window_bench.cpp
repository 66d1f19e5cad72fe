// What the window's actions cost as the entry grows: `add` of one character
// and `show` of entries of 10, 1,000 and 100,000 characters, `show`
// followed by the redraw that the event loop would do next, and an entry
// too wide for the display's size, drawn smaller (20 characters) or cut
// with its ellipsis (100,000), shown and drawn in full before one that
// fits. Needs an X display; without one it says so and measures nothing.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "calculator_app/calculator.h"

namespace {

// One window for every benchmark, as in the program.
Calculator* calculator = nullptr;

void redraw() { Tcl_Eval(calculator->interp(), "update idletasks"); }

// Entries grow by one character per iteration; they are cut back to their
// length now and then, outside the timing, so the length stays about n.
void add(benchmark::State& state) {
    const auto length = static_cast<std::size_t>(state.range(0));
    const std::string entry(length, '7');
    calculator->value = entry;
    calculator->show();
    for (auto _ : state) {
        calculator->add('7');
        if (calculator->value.size() >= length + 100) {
            state.PauseTiming();
            calculator->value = entry;
            state.ResumeTiming();
        }
    }
}

void show(benchmark::State& state) {
    calculator->value = std::string(static_cast<std::size_t>(state.range(0)), '7');
    for (auto _ : state) calculator->show();
}

void show_and_redraw(benchmark::State& state) {
    const std::string entry(static_cast<std::size_t>(state.range(0)), '7');
    for (auto _ : state) {
        // Alternating texts, so that every iteration really redraws.
        calculator->value = entry;
        calculator->value.back() = state.iterations() % 2 ? '8' : '7';
        calculator->show();
        redraw();
    }
}

// One iteration: an entry too wide for the display's size, then one that
// fits, each shown and drawn until the X server has drawn it, so that the
// label that draws the wide text smaller or cut comes and goes and what it
// uncovers is drawn again.
void show_wide_then_fitting(benchmark::State& state) {
    const std::string cut(static_cast<std::size_t>(state.range(0)), '7');
    const std::string whole = "7";
    for (auto _ : state) {
        calculator->value = cut;
        calculator->show();
        Tcl_Eval(calculator->interp(), "update");
        calculator->value = whole;
        calculator->show();
        Tcl_Eval(calculator->interp(), "update");
    }
}

BENCHMARK(add)->Arg(10)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(show)->Arg(10)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(show_and_redraw)->Arg(10)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(show_wide_then_fitting)->Arg(20)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (std::getenv("DISPLAY") == nullptr) {
        std::puts("window_bench: no X display (set DISPLAY, or run under xvfb-run): nothing measured");
        return 0;
    }
    try {
        auto window = std::make_unique<Calculator>();
        calculator = window.get();
        redraw();
        benchmark::RunSpecifiedBenchmarks();
    } catch (const StartFailure& failure) {
        std::printf("window_bench: the window cannot start (%s): nothing measured\n", failure.what());
    }
    benchmark::Shutdown();
    return 0;
}
