// logplot on a day at one row a second (100,000 rows, four columns): reading the log and
// drawing the chart, and the size of the SVG (goal: under 1 s and under 2 MB). And the
// program's peak memory on 1,000,000 rows of three columns (goal: under 64 MB).
//   build/plain/bench/bench_logplot
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench/child_peak_rss.h"
#include "tools/logplot/data_log_reader.h"
#include "tools/logplot/svg_chart.h"

namespace {

constexpr int kRows = 100000;

std::string DayLog(int rows = kRows) {
  std::string csv = "ZEIT;U_BATT;I_BATT;T_END;P_PRIM\r\n";
  char row[128];
  for (int i = 0; i < rows; ++i) {
    const int t = (43200 + i) % 86400;
    std::snprintf(row, sizeof row, "%02d:%02d:%02d;%.2f;%.3f;%.2f;%d\r\n", t / 3600, t / 60 % 60,
                  t % 60, 120 + 40 * std::sin(i / 9000.0), 42 - i / 2500.0,
                  45 + 25 * std::fabs(std::sin(i / 3000.0)), 5000 + (i * 37) % 500);
    csv += row;
  }
  return csv;
}

void BM_LogplotDay(benchmark::State& state) {
  const std::string csv = DayLog();
  size_t svgBytes = 0;
  for (auto _ : state) {
    const logplot::DataLog log = logplot::ReadDataLog(csv);
    std::vector<const logplot::Series*> columns;
    for (const logplot::Series& s : log.columns) columns.push_back(&s);
    const std::string svg = logplot::RenderChart(log, columns, {"day"});
    svgBytes = svg.size();
    benchmark::DoNotOptimize(svg.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRows);
  state.counters["svg_bytes"] = static_cast<double>(svgBytes);
  state.counters["log_bytes"] = static_cast<double>(csv.size());
}

// The program on a log of 1,000,000 rows (over eleven days at a row a second), three of
// its columns drawn; the peak RSS of the run.
void BM_LogplotMillionRowsPeakRss(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  const std::string path = "/tmp/bench_logplot_" + std::to_string(getpid()) + ".csv";
  std::ofstream(path, std::ios::binary) << DayLog(rows);
  const std::string logplot = bench_rss::BuiltProgram("tools/logplot/logplot");
  long peak = 0;
  for (auto _ : state) {
    peak = bench_rss::PeakRssKib(
        {logplot, "--columns", "U_BATT,I_BATT,T_END", path, "-o", "/dev/null"});
    if (peak < 0) state.SkipWithError(("cannot run " + logplot).c_str());
  }
  std::remove(path.c_str());
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * rows);
  state.counters["peak_rss_mib"] = static_cast<double>(peak) / 1024;
}

}  // namespace

BENCHMARK(BM_LogplotDay)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LogplotMillionRowsPeakRss)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK_MAIN();
