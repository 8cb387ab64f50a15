// The fleet view against a real Mosquitto on a free localhost port. With fixed retained
// reports: the golden screen, keys, the mouse, help and the too-small notice. With three
// headless monitors that publish what three simulators send: every charger online, a monitor
// killed with SIGKILL shown offline within the broker's keep-alive, a paused simulator shown
// silent after 10 s, RETURN opens a charger's pages and F10 there comes back, and the
// terminal given back at F10.
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/cp437.h"
#include "tests/e2e/monitor_e2e_support.h"
#include "tests/support/mqtt_broker.h"
#include "tests/support/tmux_session.h"

namespace {

using support::ChildProcess;

constexpr int kWaitMs = 30000;

// One charger: vkrsim on a pty and a monitor that publishes it under fleet/NAME.
struct Charger {
  std::string name;
  ChildProcess sim;
  ChildProcess monitor;
};

// The pane's line of a charger's row ("" when it is not shown).
std::string RowOf(const std::string& screen, const std::string& name) {
  std::istringstream lines(screen);
  for (std::string line; std::getline(lines, line);)
    if (line.find(" " + name + " ") != std::string::npos) return line;
  return "";
}

class FleetE2E : public testing::Test {
 protected:
  void SetUp() override {
    broker_ = std::make_unique<support::MqttBroker>(work_.Path());
    ASSERT_TRUE(broker_->Start()) << broker_->Log();
    for (int i = 1; i <= 3; ++i)
      ASSERT_NO_FATAL_FAILURE(StartCharger("bay" + std::to_string(i), i));
  }

  std::string Url(const std::string& path) const {
    return "mqtt://127.0.0.1:" + std::to_string(broker_->Port()) + "/" + path;
  }

  void StartCharger(const std::string& name, int seed) {
    auto c = std::make_unique<Charger>();
    c->name = name;
    const std::string dir = work_.File(name);
    std::filesystem::create_directory(dir);
    ASSERT_TRUE(c->sim.Start(
        {e2e::BuildPath("tools/vkrsim/vkrsim"), "--pty", "--seed", std::to_string(seed)}, dir,
        dir + "/sim.out", dir + "/sim.err"));
    std::string pty;
    for (int i = 0; i < 100 && pty.empty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      const std::string out = e2e::ReadWholeFile(dir + "/sim.out");
      if (out.find('\n') != std::string::npos) pty = out.substr(0, out.find('\n'));
    }
    ASSERT_FALSE(pty.empty());
    ASSERT_TRUE(c->monitor.Start({e2e::BuildPath("monitor/monitor"), "--headless", "E", "--publish",
                                  Url("fleet/" + name), "--spool", "SPOOL"},
                                 dir, dir + "/mon.out", dir + "/mon.err", {"COM1=" + pty}));
    chargers_.push_back(std::move(c));
  }

  void StartFleet() {
    const std::string command =
        e2e::ShellQuote(e2e::BuildPath("fleet/fleet")) + " E " + Url("fleet") +
        "; rc=$?; stty -a | tr ' ' '\\n' | grep -x -e '-*icanon' -e '-*echo' | tr '\\n' ' ';"
        " echo; (exit $rc)";
    tmux_ = std::make_unique<e2e::TmuxSession>(command);
    ASSERT_TRUE(tmux_->Started());
    ASSERT_TRUE(tmux_->WaitForText("3 chargers", kWaitMs)) << tmux_->Capture();
    // Online from the retained status; the profile once the first report is in.
    for (const auto& c : chargers_) {
      ASSERT_TRUE(WaitForRow(c->name, "online")) << tmux_->Capture();
      ASSERT_TRUE(WaitForRow(c->name, "VKR")) << tmux_->Capture();
    }
  }

  bool WaitForRow(const std::string& name, const std::string& word, int timeoutMs = kWaitMs) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (RowOf(tmux_->Capture(), name).find(" " + word + " ") == std::string::npos) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
  }

  e2e::TempFolder work_;
  std::unique_ptr<support::MqttBroker> broker_;
  std::vector<std::unique_ptr<Charger>> chargers_;
  std::unique_ptr<e2e::TmuxSession> tmux_;
};

// Fixed reports, retained on the broker: an order and values that stay, for the picture and
// the keys.
class FleetFixedE2E : public testing::Test {
 protected:
  void SetUp() override {
    broker_ = std::make_unique<support::MqttBroker>(work_.Path());
    ASSERT_TRUE(broker_->Start()) << broker_->Log();
    const std::string report =
        R"({"time": "2027-01-01T22:54:22+00:00", "port": "COM1", "profile": "VKR", "seq": 1, )";
    Retain("bay1/status", R"({"state": "online", "version": "2.44E"})");
    Retain(
        "bay1/report",
        report +
            R"("values": {"U_BATT": 144.81, "I_BATT": 12.5, "T_END": 41.5, "ABSCH_Nr": 2, "ERRBITS": 0}})");
    Retain("bay2/status", R"({"state": "offline"})");
    Retain(
        "bay3/report",
        report +
            R"("values": {"U_BATT": 131.2, "I_BATT": 0, "T_END": 88.5, "ABSCH_Nr": 4, "ERRBITS": 16}})");
  }
  void Retain(const std::string& topic, const std::string& payload) {
    ChildProcess pub;
    ASSERT_TRUE(pub.Start(
        {"/usr/bin/mosquitto_pub", "-h", "127.0.0.1", "-p", std::to_string(broker_->Port()), "-q",
         "1", "-r", "-t", "fixed/" + topic, "-m", payload},
        work_.Path(), work_.File("pub.out"), work_.File("pub.err")));
    ASSERT_EQ(pub.Wait(10000), 0) << e2e::ReadWholeFile(work_.File("pub.err"));
  }
  void StartFleet() {
    const std::string url = "mqtt://127.0.0.1:" + std::to_string(broker_->Port()) + "/fixed";
    tmux_ = std::make_unique<e2e::TmuxSession>(e2e::ShellQuote(e2e::BuildPath("fleet/fleet")) +
                                               " E " + url);
    ASSERT_TRUE(tmux_->Started());
    ASSERT_TRUE(tmux_->WaitForText("3 chargers, 1 with alarm, 1 offline", kWaitMs))
        << tmux_->Capture();
  }

  e2e::TempFolder work_;
  std::unique_ptr<support::MqttBroker> broker_;
  std::unique_ptr<e2e::TmuxSession> tmux_;
};

// The pane against tests/golden/fleet_tmux_english.txt: the rows as text, the age column
// (which counts on) and the port in the title left out.
TEST_F(FleetFixedE2E, TheTableMatchesTheGoldenScreen) {
  ASSERT_NO_FATAL_FAILURE(StartFleet());
  const auto masked = [](const std::string& text) {
    std::istringstream lines(text);
    std::vector<std::string> rows;
    for (std::string line; std::getline(lines, line) && rows.size() < 25;) {
      std::u32string wide;
      for (size_t i = 0; i < line.size();) {
        const host::Utf8Step step = host::DecodeUtf8(std::string_view(line).substr(i));
        wide += step.status == host::Utf8Step::Ok ? step.cp : U'?';
        i += std::max<size_t>(step.length, 1);
      }
      wide.resize(80, U' ');
      if (rows.size() == 1) wide.replace(2, 60, std::u32string(60, U'.'));  // the broker's port
      if (rows.size() >= 5 && rows.size() <= 20) wide.replace(72, 6, U"......");  // the age
      std::string back;
      for (char32_t c : wide) host::AppendUtf8(back, c);
      rows.push_back(back);
    }
    return rows;
  };
  const std::string golden =
      e2e::ReadWholeFile(e2e::SourcePath("tests/golden/fleet_tmux_english.txt"));
  const std::string body = golden.substr(golden.find('\n') + 1);  // after the comment line
  EXPECT_EQ(masked(tmux_->Capture()), masked(body)) << tmux_->Capture();
  ASSERT_TRUE(tmux_->SendKeys({"F10"}));
  EXPECT_EQ(tmux_->WaitForExit(), 0);
}

TEST_F(FleetFixedE2E, KeysAndTheMouseSelectF1ShowsTheHelpAndASmallTerminalTheNotice) {
  ASSERT_NO_FATAL_FAILURE(StartFleet());
  ASSERT_TRUE(tmux_->SendKeys({"F1"}));
  EXPECT_TRUE(tmux_->WaitForText("One row per charger")) << tmux_->Capture();
  ASSERT_TRUE(tmux_->SendKeys({"Escape"}));
  EXPECT_TRUE(tmux_->WaitForTextGone("One row per charger")) << tmux_->Capture();
  // The selection shows in reverse video (black on light grey): after Down it is on the
  // table's second row, screen row 7. Home first: the selection followed its charger while
  // the rows came in.
  ASSERT_TRUE(tmux_->SendKeys({"Home", "Down"}));
  const auto selectedRow = [&] {
    std::istringstream lines(tmux_->Capture(true));
    int row = 0;
    for (std::string line; std::getline(lines, line);) {
      ++row;
      if (line.find("\x1b[47m") != std::string::npos || line.find(";47m") != std::string::npos)
        return row;
    }
    return 0;
  };
  int row = 0;
  for (int i = 0; i < 50 && row != 7; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    row = selectedRow();
  }
  EXPECT_EQ(row, 7) << tmux_->Capture(true);
  // A click on the third row selects it.
  ASSERT_TRUE(tmux_->SendBytes("\x1b[<0;10;8M\x1b[<0;10;8m"));
  for (int i = 0; i < 50 && row != 8; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    row = selectedRow();
  }
  EXPECT_EQ(row, 8) << tmux_->Capture(true);
  // Too small a terminal shows the notice; large enough again, the table.
  tmux_->Resize(60, 20);
  EXPECT_TRUE(tmux_->WaitForText("too small")) << tmux_->Capture();
  tmux_->Resize(80, 25);
  EXPECT_TRUE(tmux_->WaitForText("FLEET - chargers of")) << tmux_->Capture();
  ASSERT_TRUE(tmux_->SendKeys({"C-c"}));
  EXPECT_EQ(tmux_->WaitForExit(), 0);
}

TEST_F(FleetE2E, ShowsEveryChargerWithItsValuesAndEndsOnF10WithTheTerminalBack) {
  ASSERT_NO_FATAL_FAILURE(StartFleet());
  const std::string screen = tmux_->Capture();
  EXPECT_NE(screen.find("U_BATT   I_BATT    T_END  section    age"), std::string::npos) << screen;
  for (const auto& c : chargers_)
    EXPECT_NE(RowOf(screen, c->name).find(" VKR "), std::string::npos) << screen;
  ASSERT_TRUE(tmux_->SendKeys({"F10"}));
  EXPECT_EQ(tmux_->WaitForExit(), 0);
  EXPECT_TRUE(e2e::TerminalRestored(*tmux_)) << tmux_->Capture();
}

TEST_F(FleetE2E, AKilledMonitorIsOfflineWithinTheKeepAliveAndAPausedChargerSilentAfterTenSeconds) {
  ASSERT_NO_FATAL_FAILURE(StartFleet());
  chargers_[0]->monitor.Kill();
  chargers_[1]->sim.Signal(SIGSTOP);
  const auto paused = std::chrono::steady_clock::now();
  // The last will comes after 1.5 times the publisher's keep-alive of 10 s.
  EXPECT_TRUE(WaitForRow("bay1", "offline", 25000)) << tmux_->Capture();
  EXPECT_TRUE(WaitForRow("bay2", "silent", 15000)) << tmux_->Capture();
  // Silence counts from the last report, which came at most a third of a second before the pause.
  EXPECT_GE(std::chrono::steady_clock::now() - paused, std::chrono::milliseconds(9500))
      << "silent too early";
  EXPECT_NE(RowOf(tmux_->Capture(), "bay3").find(" online "), std::string::npos)
      << tmux_->Capture();
  chargers_[1]->sim.Signal(SIGCONT);
  EXPECT_TRUE(WaitForRow("bay2", "online")) << tmux_->Capture();
  ASSERT_TRUE(tmux_->SendKeys({"F10"}));
  EXPECT_EQ(tmux_->WaitForExit(), 0);
}

TEST_F(FleetE2E, ReturnOpensTheSelectedChargersPagesWithTheirHelpAndF10ThereComesBack) {
  ASSERT_NO_FATAL_FAILURE(StartFleet());
  // The selection starts on the first row: find its charger.
  std::string first;
  for (const auto& c : chargers_) {
    const std::string screen = tmux_->Capture();
    const size_t at = screen.find(" " + c->name + " ");
    if (at != std::string::npos && (first.empty() || at < screen.find(" " + first + " ")))
      first = c->name;
  }
  ASSERT_FALSE(first.empty());
  ASSERT_TRUE(tmux_->SendKeys({"Enter"}));
  // The charger's own page, fed through the broker, with its values: the monitor's loop runs.
  EXPECT_TRUE(tmux_->WaitForText("monitor program on", kWaitMs)) << tmux_->Capture();
  EXPECT_TRUE(tmux_->WaitForTextGone("FLEET - chargers of")) << tmux_->Capture();
  EXPECT_TRUE(tmux_->WaitForText("Ibatt [Amp]:   ")) << tmux_->Capture();
  std::this_thread::sleep_for(std::chrono::seconds(1));
  // Its F1 help, as at the serial port.
  ASSERT_TRUE(tmux_->SendKeys({"F1"}));
  EXPECT_TRUE(tmux_->WaitForText("interpretation of value STATUS")) << tmux_->Capture();
  ASSERT_TRUE(tmux_->SendKeys({"Escape"}));
  EXPECT_TRUE(tmux_->WaitForTextGone("interpretation of value STATUS")) << tmux_->Capture();
  ASSERT_TRUE(tmux_->SendKeys({"F10"}));
  EXPECT_TRUE(tmux_->WaitForText("FLEET - chargers of", kWaitMs)) << tmux_->Capture();
  EXPECT_TRUE(tmux_->WaitForTextGone("monitor program on")) << tmux_->Capture();
  // The table goes on, and takes the keys again.
  EXPECT_TRUE(WaitForRow(first, "online")) << tmux_->Capture();
  ASSERT_TRUE(tmux_->SendKeys({"F10"}));
  EXPECT_EQ(tmux_->WaitForExit(), 0);
  EXPECT_TRUE(e2e::TerminalRestored(*tmux_)) << tmux_->Capture();
}

// A broker with accounts: the technician may only read under the root.
class FleetAccountE2E : public testing::Test {
 protected:
  void SetUp() override {
    const std::string passwords = work_.File("passwords");
    ASSERT_EQ(std::system(
                  ("mosquitto_passwd -c -b " + passwords + " tech right >/dev/null 2>&1").c_str()),
              0);
    ASSERT_EQ(
        std::system(("mosquitto_passwd -b " + passwords + " charger pw >/dev/null 2>&1").c_str()),
        0);
    e2e::WriteWholeFile(work_.File("acl"),
                        "user charger\ntopic readwrite site/#\nuser tech\ntopic read site/#\n");
    broker_ = std::make_unique<support::MqttBroker>(
        work_.Path(), "password_file " + passwords + "\nacl_file " + work_.File("acl") +
                          "\nallow_anonymous false\n");
    ASSERT_TRUE(broker_->Start()) << broker_->Log();
    ChildProcess pub;
    ASSERT_TRUE(pub.Start({"/usr/bin/mosquitto_pub", "-h", "127.0.0.1", "-p",
                           std::to_string(broker_->Port()), "-u", "charger", "-P", "pw", "-q", "1",
                           "-r", "-t", "site/bay1/status", "-m", R"({"state": "online"})"},
                          work_.Path(), work_.File("pub.out"), work_.File("pub.err")));
    ASSERT_EQ(pub.Wait(10000), 0) << e2e::ReadWholeFile(work_.File("pub.err"));
  }
  void StartFleet(const std::string& password) {
    e2e::TmuxOptions options;
    options.env = {{"CHARGER_MQTT_PASSWORD", password}};
    const std::string url = "mqtt://tech@127.0.0.1:" + std::to_string(broker_->Port()) + "/site";
    tmux_ = std::make_unique<e2e::TmuxSession>(
        e2e::ShellQuote(e2e::BuildPath("fleet/fleet")) + " E " + url, options);
    ASSERT_TRUE(tmux_->Started());
  }

  e2e::TempFolder work_;
  std::unique_ptr<support::MqttBroker> broker_;
  std::unique_ptr<e2e::TmuxSession> tmux_;
};

TEST_F(FleetAccountE2E, AnAccountThatMayOnlyReadIsEnough) {
  ASSERT_NO_FATAL_FAILURE(StartFleet("right"));
  EXPECT_TRUE(tmux_->WaitForText(" bay1 ", kWaitMs)) << tmux_->Capture() << broker_->Log();
  ASSERT_TRUE(tmux_->SendKeys({"F10"}));
  EXPECT_EQ(tmux_->WaitForExit(), 0);
  // It never published: the broker denied nothing to the technician.
  EXPECT_EQ(broker_->Log().find("Denied PUBLISH from fleet-"), std::string::npos) << broker_->Log();
}

TEST_F(FleetAccountE2E, ARefusedLoginEndsTheViewWithThirteenAndSaysWhy) {
  ASSERT_NO_FATAL_FAILURE(StartFleet("wrong-secret"));
  EXPECT_EQ(tmux_->WaitForExit(kWaitMs), 13) << tmux_->Capture();
  const std::string screen = tmux_->Capture();
  EXPECT_NE(screen.find("fleet: the broker refused the login"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("wrong-secret"), std::string::npos) << screen;
}

}  // namespace
