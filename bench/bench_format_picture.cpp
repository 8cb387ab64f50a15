// Number formatting of the tag pictures: the cost of one FormatPicture call, which every
// shown tag pays once per report (at high report rates the main part of the CPU).
//
//   build/<dir>/bench/bench_format_picture
#include <benchmark/benchmark.h>

#include <string>

#include "toolkit/string_helpers.h"

namespace {

void BM_FormatPicture(benchmark::State& state, const char* picture) {
  double value = 0;
  for (auto _ : state) {
    std::string text = tk::FormatPicture(value, picture);
    benchmark::DoNotOptimize(text);
    value += 1.37;  // varied digits, no repeats
    if (value > 999) value = -99;
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK_CAPTURE(BM_FormatPicture, whole, "#####");
BENCHMARK_CAPTURE(BM_FormatPicture, two_decimals, "####.##");
BENCHMARK_CAPTURE(BM_FormatPicture, clock, "##:##");
BENCHMARK_CAPTURE(BM_FormatPicture, overflow, "##.#");

}  // namespace

BENCHMARK_MAIN();
