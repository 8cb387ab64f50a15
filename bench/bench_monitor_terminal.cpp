// The monitor as a whole process on a charger's 9600-baud stream: CPU time while it waits
// for a connection and while it shows reports, terminal bytes per pass against the first
// full page, and the time from the last byte of a report to the terminal write of its values.
//
//   build/<dir>/bench/bench_monitor_terminal [wait seconds = 20] [stream seconds = 60]
//
// The monitor runs on a pty of 80 x 25 whose output this program reads (as a terminal would);
// its COM1 and COM2 are one pty on which this program plays the simulator's report stream
// (vkrsim --out -) at line speed, 16 bytes at a time as the simulator does. CPU time is the
// run time of all the monitor's threads from /proc/<pid>/task/*/schedstat (exact), and
// utime + stime from /proc/<pid>/stat (clock ticks, sampled).
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kReportBytes = 272;          // marker and 67 words
constexpr double kByteRate = 9600.0 / 11;  // 8 data bits, even parity, start and stop bit
constexpr size_t kPiece = 16;

std::string BuildDir() {
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return ".";
  std::string path(exe, static_cast<size_t>(n));
  path = path.substr(0, path.rfind('/'));  // bench/
  return path.substr(0, path.rfind('/'));
}

double Millis(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// utime + stime in seconds.
double CpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  size_t close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream rest(text.substr(close + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Nanoseconds on a CPU, all threads, in seconds.
double RunSeconds(pid_t pid) {
  double total = 0;
  std::error_code ec;
  for (const auto& task :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::ifstream in(task.path() / "schedstat");
    unsigned long long ns = 0;
    if (in >> ns) total += static_cast<double>(ns) / 1e9;
  }
  return total;
}

struct Cpu {
  double run = 0, ticks = 0;
};
Cpu CpuOf(pid_t pid) { return {RunSeconds(pid), CpuSeconds(pid)}; }

std::vector<uint8_t> SimulatorStream(const std::string& vkrsim, int reports) {
  std::string cmd = vkrsim + " --out - --fast --seed 1 --reports " + std::to_string(reports);
  std::vector<uint8_t> bytes;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return bytes;
  uint8_t buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) bytes.insert(bytes.end(), buf, buf + n);
  pclose(p);
  return bytes;
}

struct Terminal {
  int fd = -1;
  size_t bytes = 0;
  Clock::time_point lastOutput{};
  bool sawOutput = false;  // since the last Mark()
  Clock::time_point firstSinceMark{};

  // Reads what the monitor wrote, waiting at most until `until`.
  void Drain(Clock::time_point until) {
    for (;;) {
      int ms = static_cast<int>(std::max(0.0, Millis(Clock::now(), until)));
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, ms) <= 0) return;
      char buf[8192];
      ssize_t n = read(fd, buf, sizeof buf);
      if (n <= 0) return;
      auto now = Clock::now();
      if (!sawOutput) firstSinceMark = now;
      sawOutput = true;
      bytes += static_cast<size_t>(n);
      lastOutput = now;
      if (Clock::now() >= until) return;
    }
  }
  void Mark() { sawOutput = false; }
  // Reads until nothing came for `quietMs`.
  void DrainQuiet(int quietMs, int maxMs) {
    auto end = Clock::now() + std::chrono::milliseconds(maxMs);
    while (Clock::now() < end) {
      size_t before = bytes;
      Drain(std::min(end, Clock::now() + std::chrono::milliseconds(quietMs)));
      if (bytes == before) return;
    }
  }
};

double Percentile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))];
}

}  // namespace

int main(int argc, char** argv) {
  const int waitSeconds = argc > 1 ? std::atoi(argv[1]) : 20;
  const int streamSeconds = argc > 2 ? std::atoi(argv[2]) : 60;
  const std::string build = BuildDir();
  const int reports = static_cast<int>(streamSeconds * kByteRate / kReportBytes) + 2;
  std::vector<uint8_t> stream = SimulatorStream(build + "/tools/vkrsim/vkrsim", reports);
  if (stream.size() < static_cast<size_t>(kReportBytes * 2)) {
    std::fprintf(stderr, "no stream from %s/tools/vkrsim/vkrsim\n", build.c_str());
    return 1;
  }

  int line = -1, lineSlave = -1;
  char lineName[128];
  if (openpty(&line, &lineSlave, lineName, nullptr, nullptr) != 0) return 1;
  termios raw{};
  tcgetattr(lineSlave, &raw);
  cfmakeraw(&raw);
  tcsetattr(lineSlave, TCSANOW, &raw);
  close(lineSlave);

  winsize size{25, 80, 0, 0};
  Terminal term;
  pid_t pid = forkpty(&term.fd, nullptr, nullptr, &size);
  if (pid < 0) return 1;
  if (pid == 0) {
    setenv("TERM", "xterm-256color", 1);
    setenv("COM1", lineName, 1);
    setenv("COM2", lineName, 1);
    std::string monitor = build + "/monitor/monitor";
    execl(monitor.c_str(), monitor.c_str(), "E", static_cast<char*>(nullptr));
    _exit(127);
  }

  // Waiting for a connection.
  term.DrainQuiet(500, 3000);
  Cpu cpu0 = CpuOf(pid);
  term.Drain(Clock::now() + std::chrono::seconds(waitSeconds));
  Cpu cpu0End = CpuOf(pid);

  // The stream at line speed. Report k ends with the marker after its words: byte 276 + 272 k.
  std::vector<size_t> reportEnds;
  for (size_t end = kReportBytes + 4; end <= stream.size(); end += kReportBytes)
    reportEnds.push_back(end);
  std::vector<double> latencies;
  std::vector<size_t> passBytes;
  size_t firstPageBytes = 0;
  int silentPasses = 0;
  auto start = Clock::now();
  Cpu cpu1 = CpuOf(pid);
  size_t sent = 0, nextReport = 0, bytesAtReport = 0;
  bool pending = false;
  Clock::time_point reportDone{};
  while (sent < stream.size() && Millis(start, Clock::now()) < streamSeconds * 1000.0) {
    size_t n = std::min(kPiece, stream.size() - sent);
    if (write(line, stream.data() + sent, n) != static_cast<ssize_t>(n)) break;
    sent += n;
    if (nextReport < reportEnds.size() && sent >= reportEnds[nextReport]) {
      // The previous report's output is complete by now.
      if (pending) {
        size_t got = term.bytes - bytesAtReport;
        if (nextReport == 1)
          firstPageBytes = got;
        else
          passBytes.push_back(got);
        if (term.sawOutput)
          latencies.push_back(Millis(reportDone, term.firstSinceMark));
        else
          ++silentPasses;
      }
      reportDone = Clock::now();
      bytesAtReport = term.bytes;
      term.Mark();
      pending = true;
      ++nextReport;
    }
    auto due = start + std::chrono::microseconds(static_cast<long long>(sent * 1e6 / kByteRate));
    term.Drain(due);
  }
  double streamSecondsRun = Millis(start, Clock::now()) / 1000.0;
  Cpu cpu1End = CpuOf(pid);
  if (latencies.size() > 1) latencies.erase(latencies.begin());  // the first page

  // F10 ends the monitor.
  const char f10[] = "\x1b[21~";
  if (write(term.fd, f10, sizeof f10 - 1) < 0) std::perror("write");
  auto exitStart = Clock::now();
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0)
    term.Drain(Clock::now() + std::chrono::milliseconds(20));
  double exitMs = Millis(exitStart, Clock::now());

  double meanPass = 0;
  for (size_t b : passBytes) meanPass += static_cast<double>(b);
  if (!passBytes.empty()) meanPass /= static_cast<double>(passBytes.size());
  size_t maxPass = passBytes.empty() ? 0 : *std::max_element(passBytes.begin(), passBytes.end());
  std::printf(
      "waiting for a connection: %d s, %.3f %% of one core by run time, %.3f %% by ticks "
      "(goal <= 0.2 %%)\n",
      waitSeconds, 100 * (cpu0End.run - cpu0.run) / waitSeconds,
      100 * (cpu0End.ticks - cpu0.ticks) / waitSeconds);
  std::printf(
      "9600-baud stream: %.1f s, %zu reports, %.3f %% of one core by run time, %.3f %% by "
      "ticks (goal <= 1 %%)\n",
      streamSecondsRun, passBytes.size() + 1, 100 * (cpu1End.run - cpu1.run) / streamSecondsRun,
      100 * (cpu1End.ticks - cpu1.ticks) / streamSecondsRun);
  std::vector<double> sizes(passBytes.begin(), passBytes.end());
  const double page = firstPageBytes ? static_cast<double>(firstPageBytes) : 1;
  std::printf(
      "terminal bytes: first page %zu, per pass mean %.0f (%.1f %%), 95 %% %.0f (%.1f %%), "
      "max %zu (%.1f %%) (goal <= 10 %%); passes without output %d\n",
      firstPageBytes, meanPass, 100 * meanPass / page, Percentile(sizes, 0.95),
      100 * Percentile(sizes, 0.95) / page, maxPass, 100.0 * maxPass / page, silentPasses);
  std::printf(
      "last report byte to terminal write: median %.2f ms, 95 %% %.2f ms, max %.2f ms "
      "over %zu reports (goal <= 20 ms)\n",
      Percentile(latencies, 0.5), Percentile(latencies, 0.95),
      latencies.empty() ? 0.0 : *std::max_element(latencies.begin(), latencies.end()),
      latencies.size());
  std::printf("F10 to the end of the process: %.0f ms, exit status %d\n", exitMs,
              WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  close(line);
  close(term.fd);
  return 0;
}
