// The headless monitor as a service manager runs it: its logs rotated by the real
// logrotate, both ways (copytruncate: the file is copied, then emptied under the running
// program; rename + SIGUSR1: the program opens its logs again under their names), and the
// exit codes of the ends a service manager tells apart.
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/monitor_e2e_support.h"
#include "tests/support/notify_socket.h"

extern char** environ;

namespace {

using e2e::TempFolder;

constexpr const char* kLogrotate = "/usr/sbin/logrotate";
constexpr const char* kHeader = "ZEIT;U_BATT;I_BATT";

bool Eventually(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

class HeadlessService : public testing::Test {
 protected:
  void SetUp() override {
    sim_ = e2e::SeededSimulator(5, {});
    ASSERT_FALSE(sim_->Pty().empty());
    e2e::WriteWholeFile(work_.File("SEL.TAG"), "U_BATT\r\nI_BATT\r\n");
  }
  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  // The monitor in the work folder, COM1 the simulator's pty unless given, its stderr into
  // a file there.
  void StartMonitor(const std::string& words = "LOG:DATA LOGSEC:1 TAGFILE:SEL PROTFILE",
                    const std::string& com1 = "") {
    const std::string command = "cd " + e2e::ShellQuote(work_.Path()) +
                                " && COM1=" + e2e::ShellQuote(com1.empty() ? sim_->Pty() : com1) +
                                " exec " + e2e::ShellQuote(e2e::BuildPath("monitor/monitor")) +
                                " --headless " + words + " 2>err.txt";
    const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
    ASSERT_EQ(posix_spawn(&pid_, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ),
              0);
  }
  // The exit code of a run that ends by itself; -1 when it ended by a signal.
  int Wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  int Stop() {
    kill(pid_, SIGTERM);
    return Wait();
  }
  std::string Read(const std::string& name) const { return e2e::ReadWholeFile(work_.File(name)); }
  size_t Rows(const std::string& name) const {
    return e2e::SplitCrLfLines(Read(name)).lines.size();
  }
  // logrotate with a config and a state file of its own.
  void Rotate(const std::string& rules) {
    const std::string config = work_.File("rotate.conf");
    e2e::WriteWholeFile(config,
                        "\"" + work_.File("DATA.CSV") + "\" \"" + work_.File("Protfile.DAT") +
                            "\" {\n  rotate 2\n  nocompress\n  missingok\n" + rules + "}\n");
    chmod(config.c_str(), 0644);
    const std::string command = std::string(kLogrotate) + " -f -s " +
                                e2e::ShellQuote(work_.File("state")) + " " +
                                e2e::ShellQuote(config) + " 2>&1";
    ASSERT_EQ(system(command.c_str()), 0) << command;
  }
  // A log that can be read and appended to on its own: the header first, whole rows, no NUL.
  void ExpectWholeLog(const std::string& name) const {
    const std::string text = Read(name);
    EXPECT_EQ(text.find('\0'), std::string::npos) << name;
    const e2e::FileLines file = e2e::SplitCrLfLines(text);
    EXPECT_TRUE(file.complete) << name << ": " << text;
    ASSERT_GE(file.lines.size(), 2u) << name << ": " << text;
    EXPECT_EQ(file.lines[0], kHeader) << name;
    for (size_t i = 1; i < file.lines.size(); ++i)
      EXPECT_EQ(e2e::SplitFields(file.lines[i]).size(), 3u) << name << ": " << file.lines[i];
  }
  void ExpectHexOnly(const std::string& name) const {
    const std::string text = Read(name);
    EXPECT_FALSE(text.empty()) << name;
    EXPECT_EQ(text.find_first_not_of("0123456789ABCDEF \r\n"), std::string::npos) << name;
  }

  TempFolder work_;
  std::unique_ptr<e2e::SimulatorProcess> sim_;
  pid_t pid_ = -1;
};

class LogRotation : public HeadlessService {
 protected:
  void SetUp() override {
    if (access(kLogrotate, X_OK) != 0) GTEST_SKIP() << "no " << kLogrotate;
    HeadlessService::SetUp();
  }
};

TEST_F(LogRotation, CopytruncateLeavesNoHoleAndTheLogGetsItsHeaderAgain) {
  ASSERT_NO_FATAL_FAILURE(StartMonitor());
  ASSERT_TRUE(Eventually([&] { return Rows("DATA.CSV") >= 3; })) << Read("err.txt");
  ASSERT_NO_FATAL_FAILURE(Rotate("  copytruncate\n"));
  ASSERT_TRUE(Eventually([&] { return Rows("DATA.CSV") >= 3; })) << Read("err.txt");
  EXPECT_EQ(Stop(), 0) << Read("err.txt");
  ExpectWholeLog("DATA.CSV.1");
  ExpectWholeLog("DATA.CSV");
  ExpectHexOnly("Protfile.DAT.1");
  ExpectHexOnly("Protfile.DAT");
  // The next start takes the file as its own.
  ASSERT_NO_FATAL_FAILURE(StartMonitor());
  const size_t before = Rows("DATA.CSV");
  ASSERT_TRUE(Eventually([&] { return Rows("DATA.CSV") >= before + 2; })) << Read("err.txt");
  EXPECT_EQ(Stop(), 0) << Read("err.txt");
  ExpectWholeLog("DATA.CSV");
}

TEST_F(LogRotation, RenameAndSigusr1OpenNewFilesWithTheirHeader) {
  ASSERT_NO_FATAL_FAILURE(StartMonitor());
  ASSERT_TRUE(Eventually([&] { return Rows("DATA.CSV") >= 3; })) << Read("err.txt");
  ASSERT_NO_FATAL_FAILURE(Rotate("  sharedscripts\n  postrotate\n    kill -USR1 " +
                                 std::to_string(pid_) + "\n  endscript\n"));
  ASSERT_TRUE(Eventually([&] {
    return Read("err.txt").find(" log files reopened\n") != std::string::npos;
  })) << Read("err.txt");
  ASSERT_TRUE(Eventually([&] { return Rows("DATA.CSV") >= 3; })) << Read("err.txt");
  const size_t rotated = Rows("DATA.CSV.1");
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_EQ(Stop(), 0) << Read("err.txt");
  // Nothing more went into the moved file.
  EXPECT_EQ(Rows("DATA.CSV.1"), rotated);
  ExpectWholeLog("DATA.CSV.1");
  ExpectWholeLog("DATA.CSV");
  ExpectHexOnly("Protfile.DAT.1");
  ExpectHexOnly("Protfile.DAT");
  EXPECT_EQ(Read("err.txt").find("reopen failed"), std::string::npos) << Read("err.txt");
}

// Ends a service manager acts on: a port that cannot be opened is not an orderly stop; a
// FIFO as the log is told as what it is.
TEST_F(HeadlessService, EndsThatAreNoOrderlyStopHaveTheirOwnCodes) {
  ASSERT_EQ(mkfifo(work_.File("PIPE.CSV").c_str(), 0644), 0);
  struct Case {
    const char* name;
    std::string words;
    std::string com1;
    int exitCode;
    std::string line;  // the last line on stderr, after the time stamp
  } cases[] = {
      {"missing port", "LOG:DATA", work_.File("ttyNONE"), 12,
       "**ERROR: Async_Open failed: COM1 (" + work_.File("ttyNONE") + "): "},
      {"log is a FIFO", "LOG:PIPE", "", 5, "Runtime error 5: File access denied (PIPE.CSV)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(StartMonitor(c.words, c.com1));
    EXPECT_EQ(Wait(), c.exitCode);
    const std::string err = Read("err.txt");
    EXPECT_NE(err.find(c.line), std::string::npos) << err;
  }
}

// A second monitor on the line of the first: busy, which a restart may cure later.
TEST_F(HeadlessService, ABusyPortEndsWithTwelve) {
  ASSERT_NO_FATAL_FAILURE(StartMonitor(""));
  ASSERT_TRUE(Eventually([&] { return Read("err.txt").find("port opened") != std::string::npos; }))
      << Read("err.txt");
  const std::string second =
      "cd " + e2e::ShellQuote(work_.Path()) + " && COM1=" + e2e::ShellQuote(sim_->Pty()) + " " +
      e2e::ShellQuote(e2e::BuildPath("monitor/monitor")) + " --headless 2>second.txt";
  const int status = system(second.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 12) << Read("second.txt");
  EXPECT_NE(Read("second.txt").find("**ERROR: Async_Open failed: COM1"), std::string::npos)
      << Read("second.txt");
  EXPECT_EQ(Stop(), 0) << Read("err.txt");
}

TEST_F(HeadlessService, AProtocolFileThatCannotBeMadeIsOneEvent) {
  ASSERT_TRUE(std::filesystem::create_directory(work_.File("Protfile.DAT")));
  ASSERT_NO_FATAL_FAILURE(StartMonitor("PROTFILE"));
  ASSERT_TRUE(Eventually([&] { return Read("err.txt").find("first report") != std::string::npos; }))
      << Read("err.txt");
  EXPECT_EQ(Stop(), 0);
  const std::string err = Read("err.txt");
  const std::string line = " write error: Protfile.DAT: 5 File access denied\n";
  EXPECT_NE(err.find(line), std::string::npos) << err;
  EXPECT_EQ(err.find(line), err.rfind(line)) << err;
}

// Type=notify: READY=1 once the port is open, then WATCHDOG=1 from the loop also while the
// charger is silent, STOPPING=1 at the end; nothing is ready when the port cannot be opened.
TEST_F(HeadlessService, TellsTheServiceManagerWhenReadyAndKicksTheWatchdog) {
  testsupport::NotifySocket socket("@cm-e2e-notify-" + std::to_string(getpid()));
  ASSERT_TRUE(socket.Bound());
  std::vector<std::string> got;
  const auto received = [&](const std::string& what) {
    for (const std::string& d : socket.Received()) got.push_back(d);
    return std::count(got.begin(), got.end(), what);
  };
  ASSERT_NO_FATAL_FAILURE(StartMonitor("", work_.File("ttyNONE")));
  EXPECT_EQ(Wait(), 12);
  EXPECT_EQ(received("READY=1"), 0);
  got.clear();

  setenv("WATCHDOG_USEC", "800000", 1);
  sim_.reset();  // a silent line: the loop waits and must still kick
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  char name[64];
  ASSERT_EQ(ttyname_r(slave, name, sizeof name), 0);
  ASSERT_NO_FATAL_FAILURE(StartMonitor("TIMEOUT:0", name));
  unsetenv("WATCHDOG_USEC");
  ASSERT_TRUE(Eventually([&] { return received("READY=1") == 1; })) << Read("err.txt");
  EXPECT_NE(Read("err.txt").find("port opened: COM1"), std::string::npos) << Read("err.txt");
  ASSERT_TRUE(Eventually([&] { return received("WATCHDOG=1") >= 4; })) << Read("err.txt");
  EXPECT_EQ(Stop(), 0);
  EXPECT_EQ(received("STOPPING=1"), 1);
  EXPECT_EQ(got.front(), "READY=1");
  close(master);
  close(slave);
}

}  // namespace
