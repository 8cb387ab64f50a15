#include <gtest/gtest.h>
#include <termios.h>

#include <sys/stat.h>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <vector>

#include <sys/file.h>
#include <sys/sysmacros.h>

#include "platform/serial_line.h"
#include "tests/serial/pty_pair.h"

namespace {

TEST(SerialTermios, RawLineWithTheAskedFrame) {
  struct Case {
    host::SerialSettings s;
    tcflag_t parityBits;  // PARENB, PARODD, CMSPAR as wanted
    tcflag_t size;
    bool twoStops;
    speed_t speed;
  } cases[] = {
      {{9600, 'E', 8, 1}, PARENB, CS8, false, B9600},
      {{9600, 'O', 7, 2}, PARENB | PARODD, CS7, true, B9600},
      {{19200, 'N', 8, 1}, 0, CS8, false, B19200},
      {{1200, 'M', 6, 1}, PARENB | PARODD | CMSPAR, CS6, false, B1200},
      {{300, 'S', 5, 2}, PARENB | CMSPAR, CS5, true, B300},
      {{7200, 'E', 8, 1}, PARENB, CS8, false, B4800},  // no termios rate: the next lower
      {{57600, 'x', 9, 3}, 0, CS8, false, B57600},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.s.baud);
    termios t{};
    t.c_iflag = INPCK | IXON | ICRNL;
    t.c_lflag = ICANON | ECHO | ISIG;
    t.c_cflag = CRTSCTS | PARENB | PARODD | CMSPAR | CSTOPB;
    host::SerialMakeTermios(t, c.s);
    EXPECT_EQ(t.c_cflag & (PARENB | PARODD | CMSPAR), c.parityBits);
    EXPECT_EQ(t.c_cflag & CSIZE, c.size);
    EXPECT_EQ(!!(t.c_cflag & CSTOPB), c.twoStops);
    EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
    EXPECT_FALSE(t.c_cflag & CRTSCTS);
    EXPECT_FALSE(t.c_iflag & (INPCK | IXON | ICRNL));
    EXPECT_FALSE(t.c_lflag & (ICANON | ECHO | ISIG));
    EXPECT_EQ(cfgetispeed(&t), c.speed);
    EXPECT_EQ(cfgetospeed(&t), c.speed);
  }
}

TEST(SerialTermios, ErrorTextsNameTheHostReason) {
  using host::SerialError;
  struct Case {
    int err;
    SerialError kind;
  } cases[] = {{ENOENT, SerialError::NotFound},
               {ENXIO, SerialError::NotFound},
               {ENODEV, SerialError::NotFound},
               {EACCES, SerialError::PermissionDenied},
               {EPERM, SerialError::PermissionDenied},
               {EBUSY, SerialError::Busy},
               {EIO, SerialError::Other}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    EXPECT_EQ(host::SerialErrorOfOpen(c.err), c.kind);
  }
  EXPECT_EQ(host::SerialErrorText(SerialError::PermissionDenied, EACCES, "/dev/ttyS0"),
            "permission denied: add the user to the dialout group");
  EXPECT_EQ(host::SerialErrorText(SerialError::Busy, EBUSY, "/dev/ttyS0"),
            "busy: another program holds the port");
  EXPECT_EQ(host::SerialErrorText(SerialError::InUse, 0, "/dev/pts/7"),
            "in use: /dev/pts/7 is the terminal of a running shell or program");
  EXPECT_EQ(host::SerialErrorText(SerialError::Other, EIO, "/dev/ttyS0"),
            "/dev/ttyS0: Input/output error");
}

// The line on its own: the sink sees every byte once, in order, across many reads.
TEST(SerialLine, SinkGetsTheBytesInOrder) {
  PtyPair pty;
  ASSERT_TRUE(pty.Ok());
  std::mutex m;
  std::vector<uint8_t> got;
  host::SerialLine line;
  ASSERT_TRUE(line.Open(pty.path, {}, [&](const uint8_t* d, size_t n) {
    std::lock_guard lock(m);
    got.insert(got.end(), d, d + n);
  }));
  auto bytes = Sequence(20000, 5);
  ASSERT_TRUE(pty.Write(bytes));
  ASSERT_TRUE(WaitUntil([&] { return line.bytesRead >= bytes.size(); }));
  line.Close();
  EXPECT_FALSE(line.IsOpen());
  EXPECT_EQ(got, bytes);
}

TEST(SerialLine, ClosingWhileUnpluggedEndsTheRetries) {
  PtyPair pty;
  ASSERT_TRUE(pty.Ok());
  host::SerialLine line;
  line.reopenIntervalMs = 10000;  // the close must not wait for the next try
  ASSERT_TRUE(line.Open(pty.path, {}, nullptr));
  pty.Close();
  ASSERT_TRUE(WaitUntil([&] { return !line.connected; }));
  line.Close();
  EXPECT_FALSE(line.IsOpen());
}

// A port switch, a close and the next open: one reader thread serves them all, and each
// open's sink gets only its own device's bytes.
TEST(SerialLine, ASwitchOfPortKeepsTheReaderThread) {
  PtyPair first, second;
  ASSERT_TRUE(first.Ok() && second.Ok());
  std::mutex m;
  std::vector<uint8_t> got[2];
  auto sinkOf = [&](int i) {
    return [&, i](const uint8_t* d, size_t n) {
      std::lock_guard lock(m);
      got[i].insert(got[i].end(), d, d + n);
    };
  };
  auto received = [&](int i) {
    std::lock_guard lock(m);
    return got[i];
  };
  host::SerialLine line;
  ASSERT_TRUE(line.Open(first.path, {}, sinkOf(0)));
  ASSERT_TRUE(first.Write({1}));
  ASSERT_TRUE(WaitUntil([&] { return line.bytesRead >= 1; }));
  ASSERT_TRUE(line.Open(second.path, {}, sinkOf(1)));
  ASSERT_TRUE(second.Write({2}));
  ASSERT_TRUE(WaitUntil([&] { return line.bytesRead >= 1; }));
  line.Close();
  EXPECT_FALSE(line.IsOpen());
  ASSERT_TRUE(line.Open(first.path, {}, sinkOf(1)));
  ASSERT_TRUE(first.Write({3}));
  ASSERT_TRUE(WaitUntil([&] { return received(1).size() >= 2; }));
  EXPECT_EQ(line.readerStarts, 1);
  EXPECT_EQ(received(0), (std::vector<uint8_t>{1}));
  EXPECT_EQ(received(1), (std::vector<uint8_t>{2, 3}));
}

namespace fs = std::filesystem;

TEST(SerialPorts, ComDevicePathFromTheEnvironmentOrTheDefault) {
  struct Case {
    int port;
    const char* env;  // COMn of that port; null: unset
    std::string device;
  } cases[] = {
      {1, nullptr, "/dev/ttyS0"},          {4, nullptr, "/dev/ttyS3"},
      {2, "/dev/ttyUSB0", "/dev/ttyUSB0"}, {3, "", "/dev/ttyS2"},  // empty counts as unset
      {7, nullptr, "/dev/ttyS0"},          {0, nullptr, "/dev/ttyS0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.port);
    for (int p = 1; p <= 4; ++p) unsetenv(("COM" + std::to_string(p)).c_str());
    if (c.env) setenv(("COM" + std::to_string(c.port)).c_str(), c.env, 1);
    EXPECT_EQ(host::ComDevicePath(c.port), c.device);
  }
  for (int p = 1; p <= 4; ++p) unsetenv(("COM" + std::to_string(p)).c_str());
}

TEST(SerialOwnership, TtyNrFieldOfAStatLine) {
  struct Case {
    std::string line;
    long long ttyNr;
  } cases[] = {
      {"4242 (bash) S 4200 4242 4242 34819 4242 4194560 0", 34819},
      {"17 (a) b (c) R 1 17 17 1025 -1 0", 1025},  // ")" and blanks inside the name
      {"9 (kworker/0:1) I 2 0 0 0 -1 69238880", 0},
      {"9 (cut off) S 1 2", -1},
      {"no name at all", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(host::TtyNrOfStatLine(c.line), c.ttyNr);
  }
  // The kernel keeps the low minor byte low and the rest of the minor above the major.
  EXPECT_EQ(host::TtyNrOf(makedev(136, 3)), 136u * 256 + 3);
  EXPECT_EQ(host::TtyNrOf(makedev(136, 300)), (300u & 0xff) | (136u << 8) | (256u << 12));
}

std::string StatLineOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(in, line);
  return line;
}

// The fault a user hit: a pty that a shell holds as its controlling terminal was taken,
// reprogrammed and read. It is refused, and its mode stays as the shell has it.
TEST(SerialOwnership, TheTerminalOfARunningProgramIsRefused) {
  PtyPair pty;
  ASSERT_TRUE(pty.Ok());
  termios before = DistinctMode(pty.slave);
  {
    ControllingTerminalHolder shell(pty.path);
    ASSERT_TRUE(shell.Holding());
    struct stat st {};
    ASSERT_EQ(stat(pty.path.c_str(), &st), 0);
    EXPECT_EQ(host::TtyNrOfStatLine(StatLineOf(shell.Pid())),
              static_cast<long long>(host::TtyNrOf(st.st_rdev)));
    EXPECT_TRUE(host::TerminalInUse(st.st_rdev));

    host::SerialLine line;
    EXPECT_FALSE(line.Open(pty.path, {}, nullptr));
    EXPECT_EQ(line.error, host::SerialError::InUse);
    EXPECT_EQ(line.errorText,
              "in use: " + pty.path + " is the terminal of a running shell or program");
    EXPECT_FALSE(line.IsOpen());
    termios after{};
    ASSERT_EQ(tcgetattr(pty.slave, &after), 0);
    EXPECT_TRUE(SameMode(before, after));
    // Not locked either: the shell's own programs may still take it.
    EXPECT_EQ(flock(pty.slave, LOCK_EX | LOCK_NB), 0);
    flock(pty.slave, LOCK_UN);
  }
  // Nobody's terminal any more: a pty as a simulator leaves it is a working line.
  host::SerialLine line;
  EXPECT_TRUE(line.Open(pty.path, {}, nullptr)) << line.errorText;
}

TEST(SerialOwnership, TheModeFoundAtOpenIsPutBackAtClose) {
  PtyPair pty;
  ASSERT_TRUE(pty.Ok());
  termios before = DistinctMode(pty.slave);
  host::SerialLine line;
  ASSERT_TRUE(line.Open(pty.path, {9600, 'N', 8, 1}, nullptr));
  termios during{};
  ASSERT_EQ(tcgetattr(pty.slave, &during), 0);
  EXPECT_FALSE(SameMode(before, during));
  EXPECT_EQ(cfgetispeed(&during), B9600);
  line.Close();
  termios after{};
  ASSERT_EQ(tcgetattr(pty.slave, &after), 0);
  EXPECT_TRUE(SameMode(before, after));
}

// The device name of an unplugged line comes back as a terminal that a shell now holds
// (the kernel reuses pty numbers): the reader keeps trying and never takes it; a free
// device under the name is taken as before.
TEST(SerialOwnership, AReopenTakesOnlyADeviceThatPassesTheFirstChecks) {
  fs::path link = fs::temp_directory_path() / ("serial_own_" + std::to_string(getpid()));
  auto pointAt = [&](const std::string& target) { PointLinkAt(link.string(), target); };
  PtyPair first;
  ASSERT_TRUE(first.Ok());
  pointAt(first.path);
  host::SerialLine line;
  line.reopenIntervalMs = 20;
  ASSERT_TRUE(line.Open(link.string(), {}, nullptr));
  // Gone before it is unplugged: the freed pty number goes to the next pty opened (ours
  // below, or a parallel test's), which must not be taken before the shell holds it.
  pointAt(link.string() + ".gone");
  first.Close();
  ASSERT_TRUE(WaitUntil([&] { return !line.connected; }));

  PtyPair taken;
  ASSERT_TRUE(taken.Ok());
  termios before = DistinctMode(taken.slave);
  {
    ControllingTerminalHolder shell(taken.path);
    ASSERT_TRUE(shell.Holding());
    pointAt(taken.path);
    int tries = line.reopenTries;
    ASSERT_TRUE(WaitUntil([&] { return line.reopenTries >= tries + 3; }));
    EXPECT_FALSE(line.connected);
    EXPECT_EQ(line.reconnects, 0);
    termios after{};
    ASSERT_EQ(tcgetattr(taken.slave, &after), 0);
    EXPECT_TRUE(SameMode(before, after));
    ASSERT_TRUE(taken.Write({'l', 's', '\r'}));  // the shell's keystrokes stay the shell's
    int tries2 = line.reopenTries;
    ASSERT_TRUE(WaitUntil([&] { return line.reopenTries >= tries2 + 2; }));
    EXPECT_EQ(line.bytesRead, 0u);
  }

  PtyPair free;
  ASSERT_TRUE(free.Ok());
  termios freeBefore = DistinctMode(free.slave);
  pointAt(free.path);
  ASSERT_TRUE(WaitUntil([&] { return line.reconnects >= 1; }));
  EXPECT_TRUE(line.connected);
  line.Close();
  termios freeAfter{};
  ASSERT_EQ(tcgetattr(free.slave, &freeAfter), 0);
  EXPECT_TRUE(SameMode(freeBefore, freeAfter));  // the mode found at the reopen comes back
  fs::remove(link);
}

}  // namespace
