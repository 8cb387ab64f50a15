// The headless monitor publishing to a real Mosquitto broker, fed by the simulator on a pty:
// a persistent QoS 1 subscriber counts what arrives against the reports the monitor wrote
// as JSON lines. Broker killed and restarted, broker frozen, monitor killed and restarted,
// a spool at its limit, a refused login and a certificate for another host.
#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/monitor_e2e_support.h"
#include "tests/support/mqtt_broker.h"
#include "tests/support/small_tmpfs.h"
#include "tests/support/test_certificates.h"

namespace {

namespace fs = std::filesystem;
using support::ChildProcess;
using support::MqttBroker;
using support::MqttSubscriber;

constexpr int kWaitMs = 60000;  // far above what any step needs; only a fault reaches it
constexpr char kPrefix[] = "bay";

bool WaitUntil(const std::function<bool()>& done, int timeoutMs = kWaitMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

size_t Count(const std::string& text, const std::string& word) {
  size_t n = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
  return n;
}

// The seqs of the report messages among the subscriber's lines, in arrival order.
std::vector<uint64_t> ReportSeqs(const std::vector<std::string>& lines) {
  std::vector<uint64_t> seqs;
  const std::string topic = std::string(kPrefix) + "/report ";
  for (const std::string& line : lines) {
    const size_t at = line.find("\"seq\": ");
    if (line.rfind(topic, 0) == 0 && at != std::string::npos)
      seqs.push_back(std::stoull(line.substr(at + 7)));
  }
  return seqs;
}

// Every seq from first to last, whatever came twice.
bool WithoutGap(const std::vector<uint64_t>& seqs, uint64_t first, uint64_t last) {
  const std::set<uint64_t> distinct(seqs.begin(), seqs.end());
  return !distinct.empty() && *distinct.begin() == first && *distinct.rbegin() == last &&
         distinct.size() == last - first + 1;
}

// Every seq from first to last; below first some may have come too (sent while they were
// dropped from the spool).
bool WithoutGapFrom(const std::vector<uint64_t>& seqs, uint64_t first, uint64_t last) {
  std::vector<uint64_t> kept;
  std::copy_if(seqs.begin(), seqs.end(), std::back_inserter(kept),
               [&](uint64_t s) { return s >= first; });
  return WithoutGap(kept, first, last);
}

class PublishE2E : public testing::Test {
 protected:
  void SetUp() override {
#ifndef CM_HAVE_MQTT
    GTEST_SKIP() << "the monitor is built without the MQTT client library";
#endif
    sim_ = e2e::SeededSimulator(7, {});
    ASSERT_FALSE(sim_->Pty().empty());
  }
  void StartBroker(const std::string& extraConfig = "") {
    broker_ = std::make_unique<MqttBroker>(work_.Path(), extraConfig);
    ASSERT_TRUE(broker_->Start()) << broker_->Log();
  }
  void StartSubscriber(const std::vector<std::string>& extraArgs = {}) {
    subscriber_ = std::make_unique<MqttSubscriber>(*broker_, work_.Path(),
                                                   std::string(kPrefix) + "/#", extraArgs);
    ASSERT_TRUE(WaitUntil([&] {
      return broker_->Log().find("SUBSCRIBE from test-subscriber") != std::string::npos;
    })) << broker_->Log();
  }
  // The subscriber's session made on a broker that then stops: started again, the broker
  // keeps what comes for it before the subscriber is back.
  void PrepareStoppedBroker() {
    ASSERT_NO_FATAL_FAILURE(StartBroker());
    ASSERT_NO_FATAL_FAILURE(StartSubscriber());
    subscriber_.reset();
    broker_->Stop();
  }
  void RestartBrokerAndSubscriber() {
    ASSERT_TRUE(broker_->Start()) << broker_->Log();
    subscriber_ =
        std::make_unique<MqttSubscriber>(*broker_, work_.Path(), std::string(kPrefix) + "/#");
  }
  std::string Url(const char* scheme = "mqtt", const char* host = "127.0.0.1") const {
    return std::string(scheme) + "://" + host + ":" + std::to_string(broker_->Port()) + "/" +
           kPrefix;
  }
  // The monitor with a data log row every second, JSON lines and the feed.
  void StartMonitor(const std::vector<std::string>& feedWords,
                    const std::vector<std::string>& env = {}) {
    std::vector<std::string> args{e2e::BuildPath("monitor/monitor"),
                                  "--headless",
                                  "E",
                                  "LOG:DATA",
                                  "LOGSEC:1",
                                  "--json",
                                  "--spool",
                                  "SPOOL"};
    args.insert(args.end(), feedWords.begin(), feedWords.end());
    std::vector<std::string> all = env;
    all.push_back("COM1=" + sim_->Pty());
    ASSERT_TRUE(monitor_.Start(args, work_.Path(), work_.File("stdout.txt"),
                               work_.File("stderr.txt"), all));
  }
  std::string Stderr() const { return e2e::ReadWholeFile(work_.File("stderr.txt")); }
  // Reports the monitor wrote as JSON lines, in all its runs.
  size_t JsonLines() const {
    return Count(e2e::ReadWholeFile(work_.File("stdout.txt")), "\"values\"");
  }
  size_t Received() const { return ReportSeqs(subscriber_->Lines()).size(); }
  size_t LogRows() const {
    return e2e::SplitCrLfLines(e2e::ReadWholeFile(work_.File("DATA.CSV"))).lines.size();
  }
  bool WaitForStderr(const std::string& text, size_t times = 1) const {
    return WaitUntil([&] { return Count(Stderr(), text) >= times; });
  }
  // Ends the monitor in order and waits until every seq it wrote has arrived.
  void EndAndExpectEveryReport(uint64_t firstSeq = 1) {
    // A slow machine may still be draining the spool: what is left at the end stays there
    // for the next start, so the end comes once what was written so far has arrived.
    WaitUntil([&] { return WithoutGap(ReportSeqs(subscriber_->Lines()), firstSeq, JsonLines()); });
    monitor_.Signal(SIGTERM);
    EXPECT_EQ(monitor_.Wait(kWaitMs), 0) << Stderr();
    // The sanitizer build says so on stderr.
    EXPECT_EQ(Stderr().find("Sanitizer"), std::string::npos) << Stderr();
    const uint64_t written = JsonLines();
    ASSERT_GT(written, 0u);
    EXPECT_TRUE(WaitUntil([&] {
      return WithoutGap(ReportSeqs(subscriber_->Lines()), firstSeq, written);
    })) << "written "
        << written << ", received " << Received() << "\n"
        << Stderr();
  }

  e2e::TempFolder work_;
  std::unique_ptr<e2e::SimulatorProcess> sim_;
  std::unique_ptr<MqttBroker> broker_;
  std::unique_ptr<MqttSubscriber> subscriber_;
  ChildProcess monitor_;
};

TEST_F(PublishE2E, BrokerKilledAndRestartedLosesNoReport) {
  ASSERT_NO_FATAL_FAILURE(StartBroker());
  ASSERT_NO_FATAL_FAILURE(StartSubscriber());
  ASSERT_NO_FATAL_FAILURE(StartMonitor({"--publish", Url()}));
  ASSERT_TRUE(WaitUntil([&] { return Received() >= 5; })) << Stderr();
  broker_->Kill();
  ASSERT_TRUE(WaitForStderr("broker disconnected")) << Stderr();
  std::this_thread::sleep_for(std::chrono::seconds(3));
  ASSERT_TRUE(broker_->Start()) << broker_->Log();
  ASSERT_TRUE(WaitForStderr("broker connected", 2)) << Stderr();
  ASSERT_TRUE(WaitUntil(
      [&] { return Stderr().find("spool drained") != std::string::npos || Received() > 20; }));
  EndAndExpectEveryReport();
  // The retained status says the monitor is gone.
  EXPECT_EQ(subscriber_->Lines().back(), std::string(kPrefix) + "/status {\"state\":\"offline\"}");
}

TEST_F(PublishE2E, FrozenBrokerStopsNeitherTheLogNorAnyReport) {
  ASSERT_NO_FATAL_FAILURE(StartBroker());
  ASSERT_NO_FATAL_FAILURE(StartSubscriber());
  ASSERT_NO_FATAL_FAILURE(StartMonitor({"--publish", Url()}));
  ASSERT_TRUE(WaitUntil([&] { return Received() >= 3 && LogRows() >= 3; })) << Stderr();
  broker_->Signal(SIGSTOP);
  const size_t rowsBefore = LogRows();
  const size_t jsonBefore = JsonLines();
  std::this_thread::sleep_for(std::chrono::seconds(10));
  const size_t rowsDuring = LogRows() - rowsBefore;
  const size_t jsonDuring = JsonLines() - jsonBefore;
  broker_->Signal(SIGCONT);
  // A row every second went on (one may fall at either edge), and every report.
  EXPECT_GE(rowsDuring, 9u);
  EXPECT_GE(jsonDuring, 9u);
  std::this_thread::sleep_for(std::chrono::seconds(2));
  EndAndExpectEveryReport();
}

TEST_F(PublishE2E, MonitorKilledAndRestartedGoesOnWithTheNextSeq) {
  ASSERT_NO_FATAL_FAILURE(StartBroker());
  ASSERT_NO_FATAL_FAILURE(StartSubscriber());
  ASSERT_NO_FATAL_FAILURE(StartMonitor({"--publish", Url()}));
  ASSERT_TRUE(WaitUntil([&] { return Received() >= 5; })) << Stderr();
  monitor_.Kill();
  const size_t firstRun = JsonLines();
  ASSERT_NO_FATAL_FAILURE(StartMonitor({"--publish", Url()}));
  ASSERT_TRUE(WaitUntil([&] { return JsonLines() >= firstRun + 5; })) << Stderr();
  // A report written as JSON just before the kill may not have reached the spool: its seq
  // is given again (it was never published), so the count may be one short.
  monitor_.Signal(SIGTERM);
  EXPECT_EQ(monitor_.Wait(kWaitMs), 0) << Stderr();
  const uint64_t written = JsonLines();
  EXPECT_TRUE(WaitUntil([&] {
    const std::vector<uint64_t> seqs = ReportSeqs(subscriber_->Lines());
    return WithoutGap(seqs, 1, written) || WithoutGap(seqs, 1, written - 1);
  })) << "written "
      << written << ", received " << Received() << "\n"
      << Stderr();
}

TEST_F(PublishE2E, SpoolAtItsLimitDropsTheOldestAndTellsIt) {
  // No broker yet: the reports wait in a spool of 4 KB (a few reports).
  ASSERT_NO_FATAL_FAILURE(PrepareStoppedBroker());
  ASSERT_NO_FATAL_FAILURE(StartMonitor({"--publish", Url(), "--spool-max", "4K"}));
  ASSERT_TRUE(WaitForStderr("spool full: ")) << Stderr();
  ASSERT_NO_FATAL_FAILURE(RestartBrokerAndSubscriber());
  ASSERT_TRUE(WaitForStderr("broker connected")) << Stderr();
  monitor_.Signal(SIGTERM);
  EXPECT_EQ(monitor_.Wait(kWaitMs), 0) << Stderr();
  // What was dropped in all, as the last line of it tells.
  const std::string err = Stderr();
  const size_t told = err.rfind("reports dropped, ");
  ASSERT_NE(told, std::string::npos) << err;
  const uint64_t dropped = std::stoull(err.substr(told + 17));
  const uint64_t written = JsonLines();
  EXPECT_TRUE(WaitUntil([&] {
    return WithoutGapFrom(ReportSeqs(subscriber_->Lines()), dropped + 1, written);
  })) << "dropped "
      << dropped << ", written " << written << "\n"
      << err;
  bool eventSeen = false;
  for (const std::string& line : subscriber_->Lines())
    eventSeen |= line.rfind(std::string(kPrefix) + "/event ", 0) == 0 &&
                 line.find("spool full") != std::string::npos;
  EXPECT_TRUE(eventSeen);
}

// A full disk takes no report into the spool: the loss is counted and told (once, and in
// the end), reception goes on, and once there is room again the seq goes on without a hole.
TEST_F(PublishE2E, ReportsAFullDiskDoesNotSpoolAreToldAndTheSeqHasNoHole) {
  const std::string small = work_.File("SMALL");
  const support::SmallTmpfs disk(small, 64);
  if (!disk.Mounted()) GTEST_SKIP() << "no tmpfs mount here";
  // Room for a few reports.
  e2e::WriteWholeFile(small + "/FILL", std::string(13 * 4096, 'x'));
  ASSERT_NO_FATAL_FAILURE(PrepareStoppedBroker());
  ASSERT_NO_FATAL_FAILURE(StartMonitor({"--publish", Url(), "--spool", small + "/SPOOL"}));
  ASSERT_TRUE(WaitForStderr("reports not spooled: 1, 1 in all")) << Stderr();
  const size_t reports = JsonLines();
  ASSERT_TRUE(WaitUntil([&] { return JsonLines() >= reports + 5; })) << Stderr();
  fs::remove(small + "/FILL");
  const size_t room = JsonLines();
  ASSERT_TRUE(WaitUntil([&] { return JsonLines() >= room + 3; })) << Stderr();
  ASSERT_NO_FATAL_FAILURE(RestartBrokerAndSubscriber());
  ASSERT_TRUE(WaitForStderr("broker connected")) << Stderr();
  // What the spool holds at the end stays for the next start: let it drain first.
  ASSERT_TRUE(WaitForStderr("spool drained")) << Stderr();
  monitor_.Signal(SIGTERM);
  EXPECT_EQ(monitor_.Wait(kWaitMs), 0) << Stderr();
  const std::string err = Stderr();
  // Not a line per lost report: the first, then the rest in the end.
  EXPECT_EQ(Count(err, "reports not spooled: "), 2u) << err;
  const size_t told = err.rfind("reports not spooled: ");
  const size_t all = err.find(", ", told) + 2;
  const uint64_t lost = std::stoull(err.substr(all));
  EXPECT_GE(lost, 5u) << err;
  const uint64_t spooled = JsonLines() - lost;
  EXPECT_TRUE(WaitUntil([&] { return WithoutGap(ReportSeqs(subscriber_->Lines()), 1, spooled); }))
      << "spooled " << spooled << ", received " << Received() << "\n"
      << err;
}

TEST_F(PublishE2E, RefusedLoginEndsTheRunWithThirteenAtOnce) {
  ASSERT_EQ(std::system(("mosquitto_passwd -c -b " + work_.File("passwords") +
                         " charger right >/dev/null 2>&1")
                            .c_str()),
            0);
  ASSERT_NO_FATAL_FAILURE(
      StartBroker("password_file " + work_.File("passwords") + "\nallow_anonymous false\n"));
  e2e::WriteWholeFile(work_.File("password"), "wrong-secret\n");
  chmod(work_.File("password").c_str(), 0600);
  ASSERT_NO_FATAL_FAILURE(StartMonitor(
      {"--publish", Url("mqtt", ("charger@127.0.0.1")), "--password-file", "password"}));
  EXPECT_EQ(monitor_.Wait(kWaitMs), 13) << Stderr();
  const std::string err = Stderr();
  EXPECT_EQ(Count(err, "the broker refused the login"), 1u) << err;
  EXPECT_EQ(err.find("wrong-secret"), std::string::npos) << err;
}

TEST_F(PublishE2E, PasswordFileThatOthersMayReadIsRefused) {
  e2e::WriteWholeFile(work_.File("password"), "secret\n");
  chmod(work_.File("password").c_str(), 0640);
  broker_ = std::make_unique<MqttBroker>(work_.Path());
  ASSERT_NO_FATAL_FAILURE(
      StartMonitor({"--publish", "mqtt://charger@127.0.0.1/bay", "--password-file", "password"}));
  EXPECT_EQ(monitor_.Wait(kWaitMs), 2);
  EXPECT_NE(Stderr().find("is refused: group or others may use it"), std::string::npos) << Stderr();
}

// A CA of the test signs the broker's certificate: for localhost it is taken; for another
// host it is refused with 13 and never retried.
TEST_F(PublishE2E, TlsChecksTheBrokersCertificateAndItsHostName) {
  const std::string d = work_.Path();
  ASSERT_TRUE(support::MakeTestCertificates(d));
  struct Case {
    const char* certificate;
    int exitCode;
  };
  for (const Case& c : {Case{"right.crt", 0}, Case{"wrong.crt", 13}}) {
    SCOPED_TRACE(c.certificate);
    e2e::WriteWholeFile(work_.File("stderr.txt"), "");
    broker_.reset();
    ASSERT_NO_FATAL_FAILURE(StartBroker("cafile " + d + "/ca.crt\ncertfile " + d + "/" +
                                        c.certificate + "\nkeyfile " + d + "/broker.key\n"));
    ASSERT_NO_FATAL_FAILURE(
        StartMonitor({"--publish", Url("mqtts", "localhost"), "--cafile", "ca.crt"}));
    if (c.exitCode == 0) {
      ASSERT_TRUE(WaitForStderr("broker connected")) << Stderr();
      monitor_.Signal(SIGTERM);
    }
    EXPECT_EQ(monitor_.Wait(kWaitMs), c.exitCode) << Stderr();
    if (c.exitCode != 0) {
      EXPECT_EQ(Count(Stderr(), "is not made out to localhost"), 1u) << Stderr();
    }
  }
}

}  // namespace
