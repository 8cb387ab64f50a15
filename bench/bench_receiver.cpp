// Receiver throughput from an in-memory line: reports decoded per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "monitor/core/byte_source.h"
#include "monitor/core/core_session.h"
#include "monitor/core/device_events.h"
#include "monitor/core/protocol_file.h"
#include "monitor/core/receiver.h"
#include "monitor/core/settings.h"
#include "monitor/core/tag_table.h"
#include "platform/dos_files.h"

namespace {

constexpr int kReports = 256;
constexpr int kWords = 67;

// kReports back-to-back charger reports and the closing marker; varied values.
std::vector<uint8_t> ChargerStream() {
  // Builds 256 * 272 + 4 = 69636 bytes: a marker and 67 words for each report, then one more
  // marker so that the last report is closed like the others.
  std::vector<uint8_t> out;
  auto word = [&out](uint32_t w) {
    // Low byte first: 0x1234 goes out as 34 12 00 00.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(w >> (8 * i)));
  };
  for (int r = 0; r < kReports; ++r) {
    word(mon::kFrameMarker);
    // The mask keeps a word within 15 bits: r = 255, i = 67 gives 34544, which wraps to 1776.
    for (int i = 1; i <= kWords; ++i) word(static_cast<uint32_t>((r * 131 + i * 17) & 0x7FFF));
  }
  word(mon::kFrameMarker);
  return out;
}

// Rewinding to 4 instead of 0 skips the first marker; from 0 two markers would follow each other
// at the seam. The receiver gets only a pointer to source, so source must outlive the reception.
void StartReceiver(mon::CoreSession& session, mon::MemoryByteSource& source) {
  source.data = ChargerStream();
  source.countCap = 0;  // the bytes come as fast as they are read: no backlog
  // The closing marker of the last report opens the first one again.
  source.onEmpty = [](mon::MemoryByteSource& s) { s.pos = 4; };
  mon::Receiver& rx = session.receiver;
  rx.links.source = &source;
  rx.links.abortPending = [] { return false; };
  rx.appliedProfile = session.tags.activeProfile;
}

void RunReports(mon::CoreSession& session, benchmark::State& state, mon::MemoryByteSource& source) {
  mon::Receiver& rx = session.receiver;
  for (auto _ : state) {
    mon::ReceiveReport(session);
    rx.fill = 0;
    if (rx.invalid) state.SkipWithError("invalid report");
  }
  state.SetItemsProcessed(state.iterations());
  // One report on the line: 4 marker bytes + 67 * 4 = 272.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 272);
  benchmark::DoNotOptimize(mon::Profile(session.tags, 1).table[7].value);
  (void)source;
}

void BM_ReceiveReport(benchmark::State& state) {
  mon::CoreSession session;
  mon::MemoryByteSource source;
  StartReceiver(session, source);
  RunReports(session, state, source);
}
BENCHMARK(BM_ReceiveReport);

// Same stream and loop as BM_ReceiveReport, so the difference between the two results is the cost
// of the protocol file.
void BM_ReceiveReportWithProtocolFile(benchmark::State& state) {
  mon::CoreSession session;
  mon::MemoryByteSource source;
  StartReceiver(session, source);
  host::ResetDosFiles();
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "bench_protfile";
  std::filesystem::create_directories(dir);
  const std::string dosPath = host::HostToDosPath(dir.string()) + "\\" + mon::kProtocolFileName;
  if (mon::CreateProtocolFile(session.protocol, dosPath) != 0) {
    state.SkipWithError("cannot create the protocol file");
    return;
  }
  // Switched on only after the file was created successfully.
  session.settings.protocolFile = true;
  RunReports(session, state, source);
  // Closed after the timed loop and before its directory is removed.
  mon::CloseProtocolFile(session.protocol);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ReceiveReportWithProtocolFile);

}  // namespace

BENCHMARK_MAIN();
