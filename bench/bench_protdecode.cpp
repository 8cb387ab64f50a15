// protdecode throughput: a vkrsim capture held in memory decoded through the monitor's
// receiver, alone (compare bench_receiver) and to CSV rows of all 67 tags or JSON lines,
// reports per second. And the program's peak memory on captures of 16 to 256 MB (goal:
// the same for every size: the capture is decoded in pieces).
//   build/plain/bench/bench_protdecode
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "bench/child_peak_rss.h"
#include "monitor/core/core_session.h"
#include "monitor/core/tag_table.h"
#include "tools/protdecode/offline_receiver.h"
#include "tools/protdecode/report_output.h"
#include "tools/vkrsim/stream.h"

namespace {

// Makes one simulated capture before the timing starts and decodes the whole of it in each
// iteration. Three of the benchmarks go through a shared helper that also turns each decoded
// report into text, while the fourth only counts the reports. The tag table is global state, so it
// is reset before each decode and no pass starts from the values of the one before.
constexpr int kReports = 20000;

// The fixed seed keeps the input repeatable, so the rates of two runs can be compared.
std::vector<uint8_t> Capture(int profile) {
  vkrsim::StreamOptions options;
  options.profile = profile;
  options.seed = 7;
  vkrsim::Stream stream;
  vkrsim::StartStream(stream, options);
  std::vector<uint8_t> bytes;
  for (int i = 0; i < kReports; ++i) {
    const vkrsim::Chunk chunk = vkrsim::NextChunk(stream);
    bytes.insert(bytes.end(), chunk.bytes.begin(), chunk.bytes.end());
  }
  return bytes;
}

void DecodeToText(benchmark::State& state, int profile, bool json) {
  const std::vector<uint8_t> capture = Capture(profile);
  long reports = 0;
  size_t text = 0;
  mon::CoreSession session;
  for (auto _ : state) {
    session.tags = mon::TagTableState{};
    protdecode::MarkAllTags(session.tags);
    protdecode::ReportOutput output;
    output.json = json;
    std::string out;
    const protdecode::DecodeSummary summary =
        protdecode::DecodeCapture(session, capture, [&](const protdecode::DecodedReport& r) {
          out += protdecode::ReportText(session.tags, output, r);
          ++reports;
        });
    if (summary.invalidReports != 0) state.SkipWithError("invalid reports");
    text += out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(reports);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(capture.size()));
  state.counters["text_bytes_per_report"] = static_cast<double>(text) /
                                            static_cast<double>(reports);
}

// The decoding alone, as the receiver bench measures the live receiver.
void BM_ProtdecodeDecodeOnly(benchmark::State& state) {
  const std::vector<uint8_t> capture = Capture(1);
  long reports = 0;
  mon::CoreSession session;
  for (auto _ : state) {
    state.PauseTiming();  // the decoder takes its own copy of the bytes
    std::vector<uint8_t> bytes = capture;
    session.tags = mon::TagTableState{};
    state.ResumeTiming();
    const protdecode::DecodeSummary summary = protdecode::DecodeCapture(
        session, std::move(bytes), [&](const protdecode::DecodedReport&) { ++reports; });
    if (summary.invalidReports != 0) state.SkipWithError("invalid reports");
  }
  state.SetItemsProcessed(reports);
}

// The CSV and JSON runs of profile 1 decode the same capture, so the gap between them comes from
// the output format.
void BM_ProtdecodeVkrCsv(benchmark::State& state) { DecodeToText(state, 1, false); }
void BM_ProtdecodeMorvCsv(benchmark::State& state) { DecodeToText(state, 2, false); }
void BM_ProtdecodeVkrJson(benchmark::State& state) { DecodeToText(state, 1, true); }

// The program on a capture of N MB (20,000 reports played again and again) to CSV; the
// peak RSS of the run.
void BM_ProtdecodeCapturePeakRss(benchmark::State& state) {
  const std::vector<uint8_t> reports = Capture(1);
  const std::string path = "/tmp/bench_protdecode_" + std::to_string(getpid()) + ".bin";
  const size_t size = static_cast<size_t>(state.range(0)) << 20;
  {
    std::ofstream out(path, std::ios::binary);
    for (size_t written = 0; written < size; written += reports.size()) {
      out.write(reinterpret_cast<const char*>(reports.data()),
                static_cast<std::streamsize>(reports.size()));
    }
  }
  const std::string protdecode = bench_rss::BuiltProgram("tools/protdecode/protdecode");
  long peak = 0;
  for (auto _ : state) {
    peak = bench_rss::PeakRssKib({protdecode, path, "-o", "/dev/null"});
    if (peak < 0) state.SkipWithError(("cannot run " + protdecode).c_str());
  }
  std::remove(path.c_str());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
  state.counters["peak_rss_mib"] = static_cast<double>(peak) / 1024;
}

}  // namespace

BENCHMARK(BM_ProtdecodeCapturePeakRss)
    ->Arg(16)
    ->Arg(256)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(BM_ProtdecodeDecodeOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProtdecodeVkrCsv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProtdecodeMorvCsv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProtdecodeVkrJson)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
