#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "monitor/serial/async.h"
#include "platform/serial_line.h"
#include "tests/serial/pty_pair.h"

namespace {

namespace fs = std::filesystem;

// A /proc of made-up processes: one folder per pid with a stat line of the given tty_nr.
class FakeProc {
 public:
  FakeProc() {
    root_ = fs::temp_directory_path() /
            ("fakeproc_" + std::to_string(getpid()) + "_" + std::to_string(next_++));
    fs::create_directories(root_);
    fs::create_directories(root_ / "self");  // not a pid: passed over
  }
  ~FakeProc() { fs::remove_all(root_); }
  FakeProc(const FakeProc&) = delete;
  FakeProc& operator=(const FakeProc&) = delete;

  void Add(int pid, unsigned long long ttyNr) {
    fs::create_directories(root_ / std::to_string(pid));
    std::ofstream(root_ / std::to_string(pid) / "stat")
        << pid << " (sh) S 1 " << pid << " " << pid << " " << ttyNr << " " << pid << " 0\n";
  }
  std::string Root() const { return root_.string(); }

 private:
  fs::path root_;
  static inline int next_ = 0;
};

// Only a process whose terminal is the very device counts: a check of the minor alone
// would refuse every /dev/ttyUSB0 (188,0) because some shell sits on /dev/tty0's (4,0)
// neighbours or a pty of the same number.
TEST(SerialOwnership, OnlyTheExactDeviceNumberIsInUse) {
  const unsigned long long usb0 = makedev(188, 0);
  const unsigned long long pts300 = makedev(136, 300);
  struct Case {
    const char* what;
    unsigned long long rdev;
    unsigned long long ttyNr;  // of the one process in the fake /proc
    bool inUse;
  } cases[] = {
      {"a daemon without a terminal", usb0, 0, false},
      {"the same minor under another major", usb0, host::TtyNrOf(makedev(4, 0)), false},
      {"the same major with another minor", usb0, host::TtyNrOf(makedev(188, 1)), false},
      {"the exact device", usb0, host::TtyNrOf(usb0), true},
      {"a minor above 255, exact", pts300, host::TtyNrOf(pts300), true},
      {"a minor above 255, its low byte only", pts300, host::TtyNrOf(makedev(136, 300 & 0xff)),
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeProc proc;
    proc.Add(4242, c.ttyNr);
    EXPECT_EQ(host::TerminalInUse(c.rdev, proc.Root()), c.inUse);
  }
  FakeProc empty;
  EXPECT_FALSE(host::TerminalInUse(usb0, empty.Root()));
  EXPECT_FALSE(host::TerminalInUse(usb0, empty.Root() + "/missing"));
}

TEST(SerialOwnership, TtyNrEncodingGoesBothWays) {
  for (unsigned long long rdev :
       {makedev(4, 64), makedev(136, 3), makedev(136, 300), makedev(188, 0), makedev(511, 4095)}) {
    SCOPED_TRACE(rdev);
    EXPECT_EQ(host::DeviceOfTtyNr(host::TtyNrOf(rdev)), rdev);
  }
}

// What the open of an alias reached, as the kernel tells it; false when it cannot be opened
// here (no controlling terminal, no console for us).
bool RealTerminalOf(const char* alias, unsigned long long& rdev) {
  const int fd = open(alias, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  const bool told = host::OpenedTerminal(fd, rdev);
  close(fd);
  return told;
}

// Each alias leads to a real terminal; when a process has that one as its terminal, the
// alias is refused as in use, although no process has the alias's own node (5,0), (5,1)
// or (4,0).
TEST(SerialOwnership, AnAliasIsJudgedByTheTerminalItReaches) {
  int tried = 0;
  for (const char* alias : {"/dev/tty", "/dev/console", "/dev/tty0"}) {
    SCOPED_TRACE(alias);
    unsigned long long real = 0;
    if (!RealTerminalOf(alias, real)) continue;
    ++tried;
    struct stat st {};
    ASSERT_EQ(stat(alias, &st), 0);
    EXPECT_NE(real, st.st_rdev);
    FakeProc proc;
    proc.Add(77, host::TtyNrOf(real));
    host::SerialLine line;
    line.procRoot = proc.Root();
    EXPECT_FALSE(line.Open(alias, {}, nullptr));
    EXPECT_EQ(line.error, host::SerialError::InUse);
  }
  if (tried == 0) GTEST_SKIP() << "none of the aliases can be opened here";
}

// The user's own terminal: a program run from a shell given COM1=/dev/tty. A child in a
// session of its own with a pty as its controlling terminal stands for that shell.
TEST(SerialOwnership, TheOwnTerminalThroughDevTtyIsRefused) {
  PtyPair pty;
  ASSERT_TRUE(pty.Ok());
  termios before = DistinctMode(pty.slave);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int fd = (setsid() >= 0) ? open(pty.path.c_str(), O_RDWR | O_NOCTTY) : -1;
    if (fd < 0 || ioctl(fd, TIOCSCTTY, 0) != 0) _exit(3);
    host::SerialLine line;
    if (line.Open("/dev/tty", {}, nullptr)) _exit(1);
    _exit(line.error == host::SerialError::InUse ? 0 : 2);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: taken, 2: refused for another reason, 3: no setup";
  termios after{};
  ASSERT_EQ(tcgetattr(pty.slave, &after), 0);
  EXPECT_TRUE(SameMode(before, after));
}

unsigned long long DeviceOf(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_rdev : 0;
}

// An open line on a pty, judged by a fake /proc in which a process may take it.
class OwnerCheckTest : public ::testing::Test {
 protected:
  void Open(int checkMs) {
    ASSERT_TRUE(pty.Ok());
    line.procRoot = proc.Root();
    line.ownerCheckMs = checkMs;
    line.reopenIntervalMs = 20;
    ASSERT_TRUE(line.Open(pty.path, {}, nullptr)) << line.errorText;
  }
  void TakeAsTerminal() { proc.Add(4242, host::TtyNrOf(DeviceOf(pty.path))); }

  PtyPair pty;
  FakeProc proc;
  host::SerialLine line;
};

// A process makes the open line its terminal (root may open past the exclusive mode): the
// check at least every 10 s lets it go, and the line is taken back once it is free again.
TEST_F(OwnerCheckTest, ALineTakenAsATerminalAfterTheOpenIsLetGo) {
  ASSERT_NO_FATAL_FAILURE(Open(50));
  ASSERT_TRUE(WaitUntil([&] { return line.ownerChecks >= 2; }));
  EXPECT_TRUE(line.connected);

  TakeAsTerminal();
  ASSERT_TRUE(WaitUntil([&] { return !line.connected; }));
  EXPECT_EQ(line.ownerLosses, 1);
  ASSERT_TRUE(pty.Write({'p', 'w', '\r'}));  // typed into the shell, not read by us
  const int tries = line.reopenTries;
  ASSERT_TRUE(WaitUntil([&] { return line.reopenTries >= tries + 3; }));
  EXPECT_EQ(line.bytesRead, 0u);

  fs::remove_all(fs::path(proc.Root()) / "4242");  // the shell ended
  ASSERT_TRUE(WaitUntil([&] { return line.connected.load(); }));
  EXPECT_EQ(line.reconnects, 1);
}

// The check of a device-on runs at once, not at the next 10 s.
TEST_F(OwnerCheckTest, ACheckAskedForRunsAtOnce) {
  ASSERT_NO_FATAL_FAILURE(Open(host::kSerialOwnerCheckMs));
  TakeAsTerminal();
  line.CheckOwner();
  ASSERT_TRUE(WaitUntil([&] { return !line.connected; }, 1000));
  EXPECT_EQ(line.ownerChecks, 1);
  EXPECT_EQ(line.ownerLosses, 1);
  line.Close();
  EXPECT_FALSE(line.IsOpen());
}

// The waiting screen and the headless run are told why the line went.
TEST_F(OwnerCheckTest, TheDriverTellsWhyTheLineWasLetGo) {
  setenv("COM1", pty.path.c_str(), 1);
  mon::AsyncDriver d;
  mon::Async_Init(d);
  d.line.procRoot = proc.Root();
  ASSERT_TRUE(mon::Async_Open(d, 1, 9600, 'e', 8, 1));
  EXPECT_EQ(mon::Async_LineNotice(d), "");
  TakeAsTerminal();
  mon::Async_CheckOwner(d);
  ASSERT_TRUE(WaitUntil([&] { return !d.line.connected; }, 1000));
  EXPECT_EQ(mon::Async_LineNotice(d),
            "in use: " + pty.path + " is the terminal of a running shell or program; let go");
  EXPECT_EQ(mon::Async_LineNotice(d), "");
  mon::Async_Init(d);
  d.line.procRoot = "/proc";
  unsetenv("COM1");
}

// The same with a real shell's session and the real /proc.
TEST(SerialOwnership, AShellThatTakesTheOpenLineIsNoticed) {
  if (geteuid() != 0) GTEST_SKIP() << "only root opens a terminal held exclusively";
  PtyPair pty;
  ASSERT_TRUE(pty.Ok());
  host::SerialLine line;
  line.ownerCheckMs = 100;
  line.reopenIntervalMs = 20;
  ASSERT_TRUE(line.Open(pty.path, {}, nullptr)) << line.errorText;
  ControllingTerminalHolder shell(pty.path);
  ASSERT_TRUE(shell.Holding());
  ASSERT_TRUE(WaitUntil([&] { return !line.connected; }));
  const int tries = line.reopenTries;
  ASSERT_TRUE(WaitUntil([&] { return line.reopenTries >= tries + 2; }));
  EXPECT_FALSE(line.connected);
}

TEST(SerialOwnership, TheAliasReasonLine) {
  EXPECT_EQ(host::SerialErrorText(host::SerialError::Alias, 0, "/dev/console"),
            "alias: /dev/console stands for another terminal, which cannot be told here; give "
            "the device itself");
}

}  // namespace
