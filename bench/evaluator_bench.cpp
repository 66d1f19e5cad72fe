#include <benchmark/benchmark.h>
#include "evaluator/evaluator.h"
static void BM_Typical(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(evaluator::number_text(evaluator::evaluate("7/2")));
}
BENCHMARK(BM_Typical);
