// Load and measurements for the fleet view: N chargers publish reports to a broker (one
// client stands in for N publishing monitors), the fleet view runs on a pty of its own, and
// this program reads the bytes it writes to the terminal.
//   fleet_load FLEET_PROGRAM PORT [CHARGERS = 200] [SECONDS = 30] [REPORTS_PER_SECOND = 3]
// Prints the fleet view's CPU (utime + stime over the run), the terminal bytes per second,
// and the time from a probe report's publication to its value on the screen (the probe
// charger sorts first, so its row is always on the page).
#include <MQTTAsync.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr char kRoot[] = "bench";
constexpr char kProbe[] = "aaa-probe";

std::string Payload(int seq, double ubatt) {
  std::string values = "\"U_BATT\": " + std::to_string(ubatt) +
                       ", \"I_BATT\": 12.5, \"T_END\": 41.25, "
                       "\"ABSCH_Nr\": 2, \"ERRBITS\": 0";
  // The rest of a charger's tags, as many as a report has.
  for (int i = 0; i < 62; ++i)
    values += ", \"TAG" + std::to_string(i) + "\": " + std::to_string(i * 1.5);
  return "{\"time\": \"2027-01-01T22:54:22+00:00\", \"port\": \"COM1\", \"device\": "
         "\"/dev/ttyUSB0\", "
         "\"profile\": \"VKR\", \"seq\": " +
         std::to_string(seq) + ", \"raw\": \"" + std::string(364, 'A') + "\", \"values\": {" +
         values + "}}";
}

void Publish(MQTTAsync client, const std::string& topic, const std::string& payload,
             bool retained) {
  MQTTAsync_message m = MQTTAsync_message_initializer;
  m.payload = const_cast<char*>(payload.data());
  m.payloadlen = static_cast<int>(payload.size());
  m.qos = 0;
  m.retained = retained;
  MQTTAsync_sendMessage(client, topic.c_str(), &m, nullptr);
}

volatile bool gConnected = false;
void OnConnected(void*, MQTTAsync_successData*) { gConnected = true; }

MQTTAsync Connect(int port) {
  MQTTAsync client = nullptr;
  const std::string uri = "tcp://127.0.0.1:" + std::to_string(port);
  MQTTAsync_create(&client, uri.c_str(), "fleet-load", MQTTCLIENT_PERSISTENCE_NONE, nullptr);
  MQTTAsync_connectOptions o = MQTTAsync_connectOptions_initializer;
  o.cleansession = 1;
  o.onSuccess = OnConnected;
  MQTTAsync_connect(client, &o);
  for (int i = 0; i < 100 && !gConnected; ++i) usleep(50000);
  return gConnected ? client : nullptr;
}

pid_t StartFleet(const std::string& program, int port, int& master) {
  winsize size{25, 80, 0, 0};
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid == 0) {
    setenv("TERM", "xterm-256color", 1);
    const std::string url = "mqtt://127.0.0.1:" + std::to_string(port) + "/" + kRoot;
    execl(program.c_str(), program.c_str(), "E", url.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

double CpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  std::istringstream rest(text.substr(text.rfind(')') + 2));
  std::string field;
  double ticks = 0;
  for (int i = 1; rest >> field && i <= 13; ++i)
    if (i == 12 || i == 13) ticks += std::stod(field);
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Reads what the terminal got for up to ms; appends to tail (the last few KB) and counts.
void ReadTerminal(int master, int ms, std::string& tail, uint64_t& bytes) {
  pollfd p{master, POLLIN, 0};
  char buffer[65536];
  if (poll(&p, 1, ms) <= 0) return;
  const ssize_t n = read(master, buffer, sizeof buffer);
  if (n <= 0) return;
  bytes += static_cast<uint64_t>(n);
  tail.append(buffer, static_cast<size_t>(n));
  if (tail.size() > 8192) tail.erase(0, tail.size() - 8192);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(
        stderr, "usage: fleet_load FLEET_PROGRAM PORT [CHARGERS] [SECONDS] [REPORTS_PER_SECOND]\n");
    return 2;
  }
  const std::string program = argv[1];
  const int port = std::atoi(argv[2]);
  const int chargers = argc > 3 ? std::atoi(argv[3]) : 200;
  const int seconds = argc > 4 ? std::atoi(argv[4]) : 30;
  const int rate = argc > 5 ? std::atoi(argv[5]) : 3;
  MQTTAsync client = Connect(port);
  if (!client) {
    std::fprintf(stderr, "fleet_load: no broker on port %d\n", port);
    return 1;
  }
  std::vector<std::string> names{kProbe};
  for (int i = 1; i < chargers; ++i) names.push_back("c" + std::to_string(1000 + i));
  for (const std::string& n : names)
    Publish(client, std::string(kRoot) + "/" + n + "/status", "{\"state\": \"online\"}", true);
  int master = -1;
  const pid_t fleet = StartFleet(program, port, master);
  std::string tail;
  uint64_t bytes = 0;
  // A warm-up: the table fills.
  const auto warm = Clock::now() + std::chrono::seconds(3);
  int seq = 0;
  const auto period = std::chrono::microseconds(1000000 / rate);
  auto nextRound = Clock::now();
  while (Clock::now() < warm) ReadTerminal(master, 50, tail, bytes);
  const double cpu0 = CpuSeconds(fleet);
  bytes = 0;
  const auto start = Clock::now();
  const auto end = start + std::chrono::seconds(seconds);
  std::vector<double> latencies;
  std::string probeText;
  Clock::time_point probeAt{};
  auto nextProbe = start;
  int k = 0;
  while (Clock::now() < end) {
    const auto now = Clock::now();
    if (now >= nextRound) {
      ++seq;
      // The values move as a charge's do, so the rows on the page are drawn again.
      for (size_t i = 1; i < names.size(); ++i)
        Publish(client, std::string(kRoot) + "/" + names[i] + "/report",
                Payload(seq, 140 + (seq + static_cast<int>(i)) % 50 / 10.0), false);
      nextRound += period;
    }
    if (probeText.empty() && now >= nextProbe) {
      // Every digit differs from the last probe's, so the renderer writes them anew.
      const int digit = k++ % 9 + 1;
      probeText = std::string(3, static_cast<char>('0' + digit)) + "." +
                  std::string(2, static_cast<char>('0' + digit));
      tail.clear();
      probeAt = Clock::now();
      Publish(client, std::string(kRoot) + "/" + kProbe + "/report",
              Payload(k, std::stod(probeText)), false);
      nextProbe = probeAt + std::chrono::seconds(1);
    }
    const int wait = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(nextRound - Clock::now()).count());
    ReadTerminal(master, std::clamp(wait, 0, 20), tail, bytes);
    // The point is the same in both: the digits before it come as one run.
    if (!probeText.empty() && tail.find(probeText.substr(0, 3)) != std::string::npos) {
      latencies.push_back(
          std::chrono::duration<double, std::milli>(Clock::now() - probeAt).count());
      probeText.clear();
    }
  }
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  const double cpu = CpuSeconds(fleet) - cpu0;
  kill(fleet, SIGTERM);
  waitpid(fleet, nullptr, 0);
  std::sort(latencies.begin(), latencies.end());
  const auto at = [&](double q) {
    return latencies.empty() ? 0.0 : latencies[static_cast<size_t>(q * (latencies.size() - 1))];
  };
  std::printf("chargers %d, %d reports/s each (%d messages/s), %.0f s\n", chargers, rate,
              (chargers - 1) * rate, elapsed);
  std::printf("fleet view CPU: %.1f %% of one core\n", 100.0 * cpu / elapsed);
  std::printf("terminal: %.0f bytes/s\n", static_cast<double>(bytes) / elapsed);
  std::printf("publication to screen: median %.1f ms, 90th %.1f ms, max %.1f ms (%zu probes)\n",
              at(0.5), at(0.9), latencies.empty() ? 0.0 : latencies.back(), latencies.size());
  MQTTAsync_disconnectOptions d = MQTTAsync_disconnectOptions_initializer;
  MQTTAsync_disconnect(client, &d);
  MQTTAsync_destroy(&client);
  return 0;
}
