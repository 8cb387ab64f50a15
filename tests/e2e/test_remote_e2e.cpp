// The remote monitor (--remote) against a real Mosquitto broker on a free localhost port,
// fed by a publishing headless monitor that reads the simulator on a pty: its page against
// a local monitor on a second simulator of the same seed (the same stream), its data log
// against the publisher's, and the waiting screen of a charger whose monitor was killed.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "monitor/app/remote_monitor.h"
#include "tests/e2e/monitor_e2e_support.h"
#include "tests/support/mqtt_broker.h"
#include "tests/support/tmux_session.h"
#include "tests/support/wait_until.h"

namespace {

using e2e::TmuxSession;
using support::ChildProcess;
using support::MqttBroker;
using support::WaitUntil;

constexpr int kWaitMs = 30000;  // far above what any step needs; only a fault reaches it
// Both simulators pause this long after kReports reports: the stream stands still.
constexpr char kGap[] = "60,20";

// The start of the client id of every remote monitor on this host.
std::string RemoteIdPrefix() {
  char host[256] = {};
  gethostname(host, sizeof host - 1);
  const std::string id = mon::RemoteClientId(host, "bay", 1);
  return id.substr(0, id.size() - 2);
}

class RemoteE2E : public testing::Test {
 protected:
  void SetUp() override {
#ifndef CM_HAVE_MQTT
    GTEST_SKIP() << "the monitor is built without the MQTT client library";
#endif
    broker_ = std::make_unique<MqttBroker>(work_.Path());
    ASSERT_TRUE(broker_->Start()) << broker_->Log();
    publisherSim_ = e2e::SeededSimulator(7, {"--gap", kGap});
    ASSERT_FALSE(publisherSim_->Pty().empty());
  }
  std::string Url(const std::string& user = "") const {
    return "mqtt://" + (user.empty() ? "" : user + "@") +
           "127.0.0.1:" + std::to_string(broker_->Port()) + "/bay";
  }
  // The headless monitor that reads the simulator and publishes, with a data log row a report.
  void StartPublisher(const std::string& user = "") {
    std::vector<std::string> args{e2e::BuildPath("monitor/monitor"),
                                  "--headless",
                                  "E",
                                  "LOG:DATA",
                                  "TAGFILE:SEL",
                                  "--spool",
                                  "SPOOL",
                                  "--publish",
                                  Url(user)};
    if (!user.empty()) args.insert(args.end(), {"--password-file", user + ".pw"});
    ASSERT_TRUE(publisher_.Start(args, work_.Path(), work_.File("pub.out"), work_.File("pub.err"),
                                 {"COM1=" + publisherSim_->Pty()}));
    ASSERT_TRUE(WaitUntil([&] {
      return PublisherErr().find("broker connected") != std::string::npos;
    })) << PublisherErr();
  }
  std::string PublisherErr() const { return e2e::ReadWholeFile(work_.File("pub.err")); }
  // The remote monitor in a terminal of its own, in its own folder.
  std::unique_ptr<TmuxSession> StartRemote(const std::string& words = "",
                                           const std::string& user = "") {
    const std::string folder = work_.File("remote");
    std::filesystem::create_directories(folder);
    e2e::WriteWholeFile(folder + "/SEL.TAG", e2e::ReadWholeFile(work_.File("SEL.TAG")));
    e2e::TmuxOptions options;
    options.workDir = folder;
    auto tmux = std::make_unique<TmuxSession>(
        e2e::MonitorCommand("E --remote " + Url(user) + " " + words), options);
    EXPECT_TRUE(tmux->Started());
    return tmux;
  }
  void SetUpTags() { e2e::WriteWholeFile(work_.File("SEL.TAG"), "I_BATT\r\nU_BATT\r\n"); }

  e2e::TempFolder work_;
  std::unique_ptr<MqttBroker> broker_;
  std::unique_ptr<e2e::SimulatorProcess> publisherSim_;
  ChildProcess publisher_;
};

TEST_F(RemoteE2E, PageShowsTheCellsOfALocalMonitorOnTheSameStream) {
  SetUpTags();
  auto remote = StartRemote();
  ASSERT_TRUE(remote->WaitForText("Waiting for connection"));
  ASSERT_NO_FATAL_FAILURE(StartPublisher());
  auto localSim = e2e::SeededSimulator(7, {"--gap", kGap});
  e2e::TmuxOptions options;
  options.env = {{"COM1", localSim->Pty()}};
  TmuxSession local(e2e::MonitorCommand("E"), options);
  ASSERT_TRUE(local.Started());
  const std::string title = "monitor program on COM1";
  ASSERT_TRUE(remote->WaitForText(title, kWaitMs)) << remote->Capture();
  ASSERT_TRUE(local.WaitForText(title, kWaitMs)) << local.Capture();
  // A report comes every third of a second: screens that stay the same for 1.5 s show the
  // last one before the pause.
  const auto settled = [&] {
    const std::string r = remote->Capture();
    const std::string l = local.Capture();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    return r == remote->Capture() && l == local.Capture();
  };
  ASSERT_TRUE(WaitUntil(settled));
  EXPECT_EQ(remote->Capture(), local.Capture());
  ASSERT_TRUE(remote->SendKeys({"F10"}));
  EXPECT_EQ(remote->WaitForExit(), 0);
}

// The rows of a data log without their time stamps: each monitor stamps a row with its own
// clock when the report reaches it, and the remote gets every report later. The remote's
// passes without a report (the pause, the exit key) write the last values again at the end.
std::vector<std::string> LogValues(const std::string& text) {
  std::vector<std::string> rows = e2e::SplitCrLfLines(text).lines;
  for (std::string& row : rows) row.erase(0, row.find(';'));
  while (rows.size() > 2 && rows.back() == rows[rows.size() - 2]) rows.pop_back();
  return rows;
}

TEST_F(RemoteE2E, LogGivesTheRowsOfThePublishersOwnLog) {
  SetUpTags();
  // No LOGSEC on either side: a row per report, not the report that is current when a
  // second begins, which differs between the two while a report is on its way.
  auto remote = StartRemote("LOG:DATA TAGFILE:SEL");
  ASSERT_TRUE(remote->WaitForText("Waiting for connection"));
  ASSERT_NO_FATAL_FAILURE(StartPublisher());
  ASSERT_TRUE(remote->WaitForText("Seconds between writing of data", kWaitMs)) << remote->Capture();
  ASSERT_TRUE(remote->SendKeys({"0", "Enter"}));
  const std::string remoteLog = work_.File("remote/DATA.CSV");
  const std::string ownLog = work_.File("DATA.CSV");
  // The reports up to the pause (a log that stays the same for 1.5 s has them all), the
  // same in both logs.
  const auto same = [&] {
    const std::string own = e2e::ReadWholeFile(ownLog);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const auto rows = LogValues(e2e::ReadWholeFile(remoteLog));
    return rows.size() >= 6 && own == e2e::ReadWholeFile(ownLog) && rows == LogValues(own);
  };
  EXPECT_TRUE(WaitUntil(same, 2 * kWaitMs)) << "remote:\n"
                                            << e2e::ReadWholeFile(remoteLog) << "own:\n"
                                            << e2e::ReadWholeFile(ownLog);
  ASSERT_TRUE(remote->SendKeys({"F10"}));
  EXPECT_EQ(remote->WaitForExit(), 0);
  EXPECT_EQ(LogValues(e2e::ReadWholeFile(remoteLog)), LogValues(e2e::ReadWholeFile(ownLog)));
  EXPECT_EQ(e2e::ReadWholeFile(remoteLog).rfind("ZEIT;U_BATT;I_BATT\r\n", 0), 0u)
      << e2e::ReadWholeFile(remoteLog);
}

TEST_F(RemoteE2E, ChargerWhoseMonitorWasKilledShowsTheWaitingScreenOffline) {
  SetUpTags();
  ASSERT_NO_FATAL_FAILURE(StartPublisher());
  publisher_.Kill();  // SIGKILL: the broker sends the last will
  auto remote = StartRemote();
  ASSERT_TRUE(remote->WaitForText("Charger bay: offline", kWaitMs)) << remote->Capture();
  const auto rows = e2e::ScreenRows(remote->Capture());
  EXPECT_EQ(e2e::ScreenCells(rows, 1, 2, 23), " Waiting for connection");
  EXPECT_EQ(e2e::ScreenCells(rows, 1, 4, 21), " Charger bay: offline");
  EXPECT_EQ(e2e::ScreenCells(rows, 1, 5, 18), " Abbort with <F10>");
  ASSERT_TRUE(remote->SendKeys({"F10"}));
  EXPECT_EQ(remote->WaitForExit(), 0);
  EXPECT_TRUE(e2e::TerminalRestored(*remote));
}

TEST_F(RemoteE2E, BrokerKilledAndRestartedIsASilentLineAndThePageGoesOn) {
  SetUpTags();
  publisherSim_ = e2e::SeededSimulator(7, {});  // no pause: reports come after the restart
  ASSERT_FALSE(publisherSim_->Pty().empty());
  auto remote = StartRemote();
  ASSERT_NO_FATAL_FAILURE(StartPublisher());
  ASSERT_TRUE(remote->WaitForText("monitor program on COM1", kWaitMs)) << remote->Capture();
  broker_->Kill();
  // What was on its way is shown; then the page stands as on a silent line.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  const std::string before = remote->Capture();
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_EQ(remote->Capture(), before);
  ASSERT_TRUE(broker_->Start()) << broker_->Log();
  // The remote monitor subscribes again by itself and the reports come on.
  EXPECT_TRUE(WaitUntil([&] { return remote->Capture() != before; })) << remote->Capture();
  EXPECT_NE(remote->Capture().find("monitor program on COM1"), std::string::npos)
      << remote->Capture();
  ASSERT_TRUE(remote->SendKeys({"F10"}));
  EXPECT_EQ(remote->WaitForExit(), 0);
}

// A password file that only its owner may read.
void WritePassword(const std::string& path, const std::string& password) {
  e2e::WriteWholeFile(path, password + "\n");
  chmod(path.c_str(), 0600);
}

TEST_F(RemoteE2E, ReadRightsAreEnoughAndItNeverPublishes) {
  SetUpTags();
  const std::string passwords = work_.File("passwords");
  ASSERT_EQ(
      std::system(("mosquitto_passwd -c -b " + passwords + " charger c-secret >/dev/null 2>&1 && " +
                   "mosquitto_passwd -b " + passwords + " tech t-secret >/dev/null 2>&1")
                      .c_str()),
      0);
  e2e::WriteWholeFile(work_.File("acl"),
                      "user charger\ntopic readwrite bay/#\n\nuser tech\ntopic read bay/#\n");
  broker_ = std::make_unique<MqttBroker>(work_.Path(), "password_file " + passwords +
                                                           "\nallow_anonymous false\nacl_file " +
                                                           work_.File("acl") + "\n");
  ASSERT_TRUE(broker_->Start()) << broker_->Log();
  WritePassword(work_.File("charger.pw"), "c-secret");
  std::filesystem::create_directories(work_.File("remote"));
  WritePassword(work_.File("remote/tech.pw"), "t-secret");
  auto remote = StartRemote("--password-file tech.pw", "tech");
  ASSERT_NO_FATAL_FAILURE(StartPublisher("charger"));
  ASSERT_TRUE(remote->WaitForText("monitor program on COM1", kWaitMs))
      << remote->Capture() << broker_->Log();
  ASSERT_TRUE(remote->SendKeys({"F10"}));
  EXPECT_EQ(remote->WaitForExit(), 0);
  const std::string log = broker_->Log();
  EXPECT_NE(log.find("SUBSCRIBE from " + RemoteIdPrefix()), std::string::npos) << log;
  EXPECT_NE(log.find("Received PUBLISH from monitor-"), std::string::npos) << log;  // the charger's
  // Neither a will nor any message of its own.
  EXPECT_EQ(log.find("Denied PUBLISH"), std::string::npos) << log;
  EXPECT_EQ(log.find("Received PUBLISH from " + RemoteIdPrefix()), std::string::npos) << log;
}

}  // namespace
