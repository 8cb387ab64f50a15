// CPU time of the serial driver's reader thread over a fixed wall time: on an idle line
// and on a line carrying a 9600 baud stream (about 873 bytes a second, fed to a pty).
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pthread.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <thread>

#include "monitor/serial/async.h"
#include "platform/wait.h"

namespace {

constexpr auto kWall = std::chrono::seconds(5);
constexpr double kByteRate = 9600.0 / 11;

double ThreadCpuSeconds(pthread_t thread) {
  clockid_t id;
  if (pthread_getcpuclockid(thread, &id) != 0) return 0;
  timespec ts{};
  clock_gettime(id, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

// Writes to the pty at the line's byte rate, `piece` bytes at a time.
void Feed(int master, size_t pieceSize, std::atomic<bool>& stop) {
  const auto start = std::chrono::steady_clock::now();
  uint64_t sent = 0;
  uint8_t piece[16];
  for (int i = 0; i < 16; ++i) piece[i] = static_cast<uint8_t>(i);
  while (!stop) {
    double due = sent / kByteRate;
    double now = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (due > now) {
      poll(nullptr, 0, static_cast<int>((due - now) * 1000) + 1);
      continue;
    }
    if (write(master, piece, pieceSize) > 0) sent += pieceSize;
  }
}

// state.range(0): bytes per write to the line, 0 for an idle line.
void MeasureReader(benchmark::State& state) {
  const auto pieceSize = static_cast<size_t>(state.range(0));
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
    state.SkipWithError("openpty failed");
    return;
  }
  setenv("COM1", ttyname(slave), 1);
  mon::AsyncDriver driver;
  mon::Async_Init(driver);
  if (!mon::Async_Open(driver, 1, 9600, 'e', 8, 1)) {
    state.SkipWithError("Async_Open failed");
    return;
  }
  const pthread_t reader = driver.line.ReaderThread();
  for (auto _ : state) {
    std::atomic<bool> stop{false};
    std::thread feeder;
    if (pieceSize > 0) feeder = std::thread(Feed, master, pieceSize, std::ref(stop));
    const double cpu0 = ThreadCpuSeconds(reader);
    const auto end = std::chrono::steady_clock::now() + kWall;
    uint64_t taken = 0;
    uint8_t byte;
    // The receiver's side: wait for bytes, take them out.
    while (std::chrono::steady_clock::now() < end) {
      host::WaitForInput(100);
      while (mon::Async_GetByte(driver, byte)) ++taken;
    }
    const double cpu = ThreadCpuSeconds(reader) - cpu0;
    stop = true;
    if (feeder.joinable()) feeder.join();
    const double wall = std::chrono::duration<double>(kWall).count();
    state.counters["reader_cpu_ms"] = cpu * 1000;
    state.counters["reader_cpu_pct_of_core"] = cpu / wall * 100;
    state.counters["bytes_per_s"] = taken / wall;
  }
  mon::Async_Close(driver);
  close(master);
  close(slave);
}

// 0: idle line; 1: every byte on its own, as a UART may hand them over; 16: in pieces.
BENCHMARK(MeasureReader)
    ->Arg(0)
    ->Arg(1)
    ->Arg(16)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
