#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "monitor/serial/async.h"
#include "platform/clock.h"
#include "platform/exit_hooks.h"
#include "platform/wait.h"
#include "tests/serial/pty_pair.h"

namespace {

namespace fs = std::filesystem;

class AsyncTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"COM1", "COM2", "COM3", "COM4"}) unsetenv(name);
    mon::Async_Init(driver);
    ASSERT_TRUE(pty.Ok());
    setenv("COM1", pty.path.c_str(), 1);
  }
  void TearDown() override { mon::Async_Init(driver); }

  bool OpenShipped(int port = 1) { return mon::Async_Open(driver, port, 9600, 'e', 8, 1); }
  bool WaitRead(uint64_t total) {
    return WaitUntil([&] { return driver.line.bytesRead >= total; });
  }
  std::vector<uint8_t> Drain() {
    std::vector<uint8_t> out;
    uint8_t b;
    while (mon::Async_GetByte(driver, b)) out.push_back(b);
    return out;
  }

  mon::AsyncDriver driver;

  PtyPair pty;
};

TEST(AsyncLineValues, DivisorAndLineControlAsTheUartWants) {
  struct Case {
    uint16_t baud;
    char parity;
    int data, stop;
    uint16_t divisor;
    uint8_t lineControl;
  } cases[] = {
      {9600, 'e', 8, 1, 12, 0x1B},  {9600, 'E', 8, 1, 12, 0x1B}, {50, 'n', 5, 1, 2304, 0x00},
      {110, 'o', 7, 2, 1047, 0x0E}, {2000, 'm', 6, 1, 58, 0x29}, {57600, 's', 8, 2, 2, 0x3F},
      {12345, 'x', 9, 3, 2, 0x03},  {0, 'N', 4, 1, 2, 0x03},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.baud);
    EXPECT_EQ(mon::Async_Divisor(c.baud), c.divisor);
    EXPECT_EQ(mon::Async_LineControl(c.parity, c.data, c.stop), c.lineControl);
  }
}

TEST(AsyncRing, EmptyRingGivesNothing) {
  mon::AsyncDriver driver;
  mon::Async_Init(driver);
  uint8_t b = 0x55;
  EXPECT_FALSE(mon::Async_GetByte(driver, b));
  EXPECT_EQ(mon::Async_Count(driver), 0);
  EXPECT_EQ(b, 0x55);
}

TEST(AsyncRing, HoldsAtMost4095AndDropsTheNewest) {
  mon::RxRing ring;
  for (int i = 0; i < 4095; ++i) EXPECT_TRUE(mon::RxRingPut(ring, static_cast<uint8_t>(i)));
  EXPECT_FALSE(mon::RxRingPut(ring, 0xEE));
  EXPECT_EQ(ring.count, 4095);
  uint8_t b;
  for (int i = 0; i < 4095; ++i) {
    ASSERT_TRUE(mon::RxRingGet(ring, b));
    ASSERT_EQ(b, static_cast<uint8_t>(i));
  }
  EXPECT_FALSE(mon::RxRingGet(ring, b));
  // Wrapped around: the ring goes on working past its end.
  EXPECT_TRUE(mon::RxRingPut(ring, 1));
  EXPECT_TRUE(mon::RxRingGet(ring, b));
  EXPECT_EQ(b, 1);
  EXPECT_EQ(ring.count, 0);
}

TEST_F(AsyncTest, BytesArriveInOrder) {
  ASSERT_TRUE(OpenShipped());
  auto bytes = Sequence(1000, 3);
  ASSERT_TRUE(pty.Write(bytes));
  ASSERT_TRUE(WaitRead(bytes.size()));
  EXPECT_EQ(mon::Async_Count(driver), 1000);
  EXPECT_EQ(Drain(), bytes);
  EXPECT_EQ(mon::Async_Count(driver), 0);
}

// The reader wakes the main thread once the bytes it waits for are in, not at every piece.
TEST_F(AsyncTest, TheWaiterWakesOnlyOnceTheWantedBytesWait) {
  ASSERT_TRUE(OpenShipped());
  host::ResetWait();
  mon::Async_WakeAt(driver, 100);
  std::vector<uint8_t> bytes = Sequence(100);
  const std::vector<uint8_t> head(bytes.begin(), bytes.begin() + 60);
  const std::vector<uint8_t> tail(bytes.begin() + 60, bytes.end());
  EXPECT_EQ(mon::Async_LastByteMillis(driver), -1);
  const int64_t sent = host::MonotonicMillis();
  ASSERT_TRUE(pty.Write(head));
  ASSERT_TRUE(WaitRead(60));
  const int64_t read = host::MonotonicMillis();
  EXPECT_EQ(host::WaitForInput(0), host::WaitResult::Timeout);  // no wake for 60 of 100
  // When they came, for the silence of the line: they may be taken much later.
  EXPECT_GE(mon::Async_LastByteMillis(driver), sent);
  EXPECT_LE(mon::Async_LastByteMillis(driver), read);
  ASSERT_TRUE(pty.Write(tail));
  EXPECT_EQ(host::WaitForInput(10000), host::WaitResult::Serial);
  EXPECT_EQ(mon::Async_Count(driver), 100);
  EXPECT_EQ(Drain(), bytes);
  // Back at every byte.
  mon::Async_WakeAt(driver, 1);
  ASSERT_TRUE(pty.Write(Sequence(1)));
  EXPECT_EQ(host::WaitForInput(10000), host::WaitResult::Serial);
  EXPECT_EQ(mon::Async_Count(driver), 1);
}

TEST_F(AsyncTest, The4096thByteIsLostAndTheFirst4095Stay) {
  ASSERT_TRUE(OpenShipped());
  auto bytes = Sequence(4096, 1);
  ASSERT_TRUE(pty.Write(bytes));
  ASSERT_TRUE(WaitRead(bytes.size()));
  EXPECT_EQ(mon::Async_Count(driver), 4095);
  bytes.pop_back();
  EXPECT_EQ(Drain(), bytes);
}

// A pty keeps no parity bit (the kernel clears PARENB); the parity itself is checked on
// the termios the line asks for, in the serial line tests.
TEST_F(AsyncTest, LineIsProgrammedRawAndReadBack) {
  ASSERT_TRUE(OpenShipped());
  EXPECT_EQ(driver.divisor, 12);
  EXPECT_EQ(driver.lineControl, 0x1B);
  EXPECT_EQ(driver.line.settings, (host::SerialSettings{9600, 'E', 8, 1}));
  termios t{};
  ASSERT_EQ(tcgetattr(pty.slave, &t), 0);
  EXPECT_EQ(cfgetispeed(&t), B9600);
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_FALSE(t.c_cflag & CSTOPB);
  EXPECT_TRUE(t.c_cflag & CLOCAL);
  EXPECT_TRUE(t.c_cflag & CREAD);
  EXPECT_FALSE(t.c_iflag & INPCK);
  EXPECT_FALSE(t.c_lflag & (ICANON | ECHO | ISIG));
  EXPECT_EQ(driver.line.readBack.baud, 9600);
  EXPECT_EQ(driver.line.readBack.dataBits, 8);
  EXPECT_EQ(driver.line.readBack.stopBits, 1);
}

TEST_F(AsyncTest, SetLineReprogramsAndKeepsTheRing) {
  ASSERT_TRUE(OpenShipped());
  ASSERT_TRUE(pty.Write({1, 2, 3}));
  ASSERT_TRUE(WaitRead(3));
  struct Case {
    uint16_t baud;
    char parity;
    int stop;
    speed_t speed;
    host::SerialSettings asked;
  } cases[] = {
      {19200, 'n', 2, B19200, {19200, 'N', 8, 2}},
      {4711, 'o', 1, B57600, {57600, 'O', 8, 1}},  // not in the table: the last entry
      {9600, 'e', 1, B9600, {9600, 'E', 8, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.baud);
    mon::Async_SetLine(driver, c.baud, c.parity, 8, c.stop);
    termios t{};
    ASSERT_EQ(tcgetattr(pty.slave, &t), 0);
    EXPECT_EQ(cfgetispeed(&t), c.speed);
    EXPECT_EQ(!!(t.c_cflag & CSTOPB), c.stop == 2);
    EXPECT_EQ(driver.line.settings, c.asked);
    EXPECT_EQ(driver.line.readBack.baud, c.asked.baud);
  }
  EXPECT_EQ(Drain(), (std::vector<uint8_t>{1, 2, 3}));
}

TEST_F(AsyncTest, ReopenEmptiesTheRing) {
  ASSERT_TRUE(OpenShipped());
  ASSERT_TRUE(pty.Write({9, 8, 7}));
  ASSERT_TRUE(WaitRead(3));
  ASSERT_TRUE(OpenShipped()) << mon::Async_LastError(driver);
  EXPECT_EQ(mon::Async_Count(driver), 0);
  ASSERT_TRUE(pty.Write({5}));
  ASSERT_TRUE(WaitRead(1));
  EXPECT_EQ(Drain(), (std::vector<uint8_t>{5}));
}

TEST_F(AsyncTest, MissingPortFallsBackToCom1) {
  struct Case {
    int port;
    const char* env;  // device named for that port, null for the default
  } cases[] = {{2, "/nonexistent/ttyX"}, {3, "/nonexistent/ttyY"}, {7, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.port);
    if (c.env) setenv(("COM" + std::to_string(c.port)).c_str(), c.env, 1);
    ASSERT_TRUE(OpenShipped(c.port));
    EXPECT_EQ(driver.port, 1);
    EXPECT_EQ(driver.device, pty.path);
    EXPECT_EQ(mon::Async_LastError(driver), "");
  }
}

TEST_F(AsyncTest, ListedCom2IsUsed) {
  PtyPair second;
  ASSERT_TRUE(second.Ok());
  setenv("COM2", second.path.c_str(), 1);
  ASSERT_TRUE(OpenShipped(2));
  EXPECT_EQ(driver.port, 2);
  ASSERT_TRUE(second.Write({42}));
  ASSERT_TRUE(WaitRead(1));
  EXPECT_EQ(Drain(), (std::vector<uint8_t>{42}));
}

TEST_F(AsyncTest, ASecondOpenReleasesTheFirstPort) {
  PtyPair second;
  ASSERT_TRUE(second.Ok());
  setenv("COM2", second.path.c_str(), 1);
  ASSERT_TRUE(OpenShipped(1));
  const int readers = driver.line.readerStarts;
  ASSERT_TRUE(OpenShipped(2));
  EXPECT_EQ(driver.port, 2);
  EXPECT_EQ(driver.line.readerStarts, readers);  // the switch keeps the reader
  host::SerialLine first;                        // COM1 is free again for other programs
  EXPECT_TRUE(first.Open(pty.path, {}, nullptr)) << first.errorText;
  ASSERT_TRUE(pty.Write({1, 1, 1}));
  ASSERT_TRUE(second.Write({2}));
  ASSERT_TRUE(WaitRead(1));
  EXPECT_EQ(Drain(), (std::vector<uint8_t>{2}));
}

// Every close leaves the port as it was found: a switch to the other port, the end of the
// program (its exit hook) and a plain close.
TEST_F(AsyncTest, EachPortGetsItsModeBackWhenItIsLeft) {
  PtyPair second;
  ASSERT_TRUE(second.Ok());
  setenv("COM2", second.path.c_str(), 1);
  const termios firstMode = DistinctMode(pty.slave);
  const termios secondMode = DistinctMode(second.slave);
  auto modeOf = [](int fd) {
    termios t{};
    tcgetattr(fd, &t);
    return t;
  };
  ASSERT_TRUE(OpenShipped(1));
  EXPECT_FALSE(SameMode(modeOf(pty.slave), firstMode));
  ASSERT_TRUE(OpenShipped(2));
  EXPECT_TRUE(SameMode(modeOf(pty.slave), firstMode));
  EXPECT_FALSE(SameMode(modeOf(second.slave), secondMode));
  host::RunExitHooks();
  EXPECT_TRUE(SameMode(modeOf(second.slave), secondMode));
  ASSERT_TRUE(OpenShipped(1));
  mon::Async_Close(driver);
  EXPECT_TRUE(SameMode(modeOf(pty.slave), firstMode));
}

// COM1 named as the terminal of a running shell: refused with the reason line, untouched.
TEST_F(AsyncTest, AShellsTerminalIsRefusedWithTheReason) {
  const termios before = DistinctMode(pty.slave);
  ControllingTerminalHolder shell(pty.path);
  ASSERT_TRUE(shell.Holding());
  EXPECT_FALSE(OpenShipped());
  EXPECT_FALSE(driver.open);
  EXPECT_EQ(mon::Async_LastError(driver),
            "in use: " + pty.path + " is the terminal of a running shell or program");
  termios after{};
  ASSERT_EQ(tcgetattr(pty.slave, &after), 0);
  EXPECT_TRUE(SameMode(before, after));
}

TEST_F(AsyncTest, OpenFailuresReturnFalseWithAReason) {
  fs::path file = fs::temp_directory_path() / ("async_plain_" + std::to_string(getpid()));
  std::ofstream(file) << "not a tty";
  struct Case {
    std::string device;
    std::string reasonStart;
  } cases[] = {
      {"/nonexistent/ttyS9", "not found"},
      {file.string(), "no UART"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.device);
    setenv("COM1", c.device.c_str(), 1);
    EXPECT_FALSE(OpenShipped());
    EXPECT_FALSE(driver.open);
    EXPECT_EQ(driver.port, 0);
    EXPECT_EQ(mon::Async_LastError(driver).rfind(c.reasonStart, 0), 0u)
        << mon::Async_LastError(driver);
  }
  fs::remove(file);
}

TEST_F(AsyncTest, ASecondHolderOfThePortIsRefused) {
  ASSERT_TRUE(OpenShipped());
  host::SerialLine other;
  EXPECT_FALSE(other.Open(pty.path, {}, nullptr));
  EXPECT_EQ(other.error, host::SerialError::Busy);
  EXPECT_EQ(other.errorText, "busy: another program holds the port");
  // The refused open leaves the holder's exclusive mode alone (root opens past it).
  int exclusive = 0;
  ASSERT_EQ(ioctl(pty.slave, TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 1);
  mon::Async_Close(driver);
  EXPECT_TRUE(other.Open(pty.path, {}, nullptr));
}

TEST_F(AsyncTest, CloseStopsReceivingAndExitHookCloses) {
  ASSERT_TRUE(OpenShipped());
  mon::Async_Close(driver);
  EXPECT_FALSE(driver.open);
  EXPECT_FALSE(driver.line.IsOpen());
  mon::Async_Close(driver);  // closing twice is harmless
  ASSERT_TRUE(OpenShipped());
  host::RunExitHooks();
  EXPECT_FALSE(driver.open);
}

// Each session has its own driver: the exit hook closes those still open, and one whose
// session has ended (and closed it) is no longer among them.
TEST_F(AsyncTest, TheExitHookClosesEveryOpenDriverButNoEndedOne) {
  PtyPair second;
  ASSERT_TRUE(second.Ok());
  setenv("COM2", second.path.c_str(), 1);
  ASSERT_TRUE(OpenShipped(1));
  {
    mon::AsyncDriver ended;
    mon::Async_Init(ended);
    ASSERT_TRUE(mon::Async_Open(ended, 2, 9600, 'e', 8, 1)) << mon::Async_LastError(ended);
  }
  // The ended session's driver let its port go: another one takes it.
  mon::AsyncDriver other;
  mon::Async_Init(other);
  ASSERT_TRUE(mon::Async_Open(other, 2, 9600, 'e', 8, 1)) << mon::Async_LastError(other);
  host::RunExitHooks();
  EXPECT_FALSE(driver.open);
  EXPECT_FALSE(other.open);
  EXPECT_FALSE(other.line.IsOpen());
  unsetenv("COM2");
}

TEST_F(AsyncTest, NothingIsWrittenToTheLine) {
  ASSERT_TRUE(OpenShipped());
  mon::Async_SetLine(driver, 9600, 'e', 8, 1);
  ASSERT_TRUE(pty.Write(Sequence(300)));
  ASSERT_TRUE(WaitRead(300));
  mon::Async_Close(driver);
  int waiting = -1;
  ASSERT_EQ(ioctl(pty.master, FIONREAD, &waiting), 0);
  EXPECT_EQ(waiting, 0);
}

// A symlink stands for the device node: unplugging closes the pty, replugging points the
// link at a new one, as a USB adapter coming back under the same name.
TEST_F(AsyncTest, UnplugAndReplugResumeTheFlow) {
  fs::path link = fs::temp_directory_path() / ("async_com_" + std::to_string(getpid()));
  fs::remove(link);
  fs::create_symlink(pty.path, link);
  setenv("COM1", link.c_str(), 1);
  driver.line.reopenIntervalMs = 50;
  ASSERT_TRUE(OpenShipped());
  EXPECT_TRUE(mon::Async_TakeLineChange(driver));  // a port opened
  ASSERT_TRUE(pty.Write({1, 2}));
  ASSERT_TRUE(WaitRead(2));
  EXPECT_FALSE(mon::Async_TakeLineChange(driver));

  // The name goes with the device, as with a USB adapter: the freed pty number may go to
  // a parallel test's pty, which the retries must not take.
  PointLinkAt(link.string(), link.string() + ".gone");
  host::ResetWait();
  pty.Close();
  // The main loop is woken to note it, not at its next deadline.
  EXPECT_EQ(host::WaitForInput(10000), host::WaitResult::Serial);
  ASSERT_TRUE(WaitUntil([this] { return !driver.line.connected; }));
  EXPECT_TRUE(driver.open);  // the receiver above only sees silence

  PtyPair replugged;
  ASSERT_TRUE(replugged.Ok());
  host::ResetWait();
  PointLinkAt(link.string(), replugged.path);
  EXPECT_EQ(host::WaitForInput(10000), host::WaitResult::Serial);
  ASSERT_TRUE(WaitUntil([this] { return driver.line.reconnects >= 1; }));
  termios t{};
  ASSERT_EQ(tcgetattr(replugged.slave, &t), 0);
  EXPECT_EQ(cfgetispeed(&t), B9600);
  ASSERT_TRUE(replugged.Write({3, 4, 5}));
  ASSERT_TRUE(WaitRead(5));
  // What the old device left untaken goes with it: no report is made of both devices'
  // bytes. The receiver hears of the change once, before the new device's first byte.
  EXPECT_EQ(mon::Async_Count(driver), 3);
  EXPECT_TRUE(mon::Async_TakeLineChange(driver));
  EXPECT_FALSE(mon::Async_TakeLineChange(driver));
  EXPECT_EQ(Drain(), (std::vector<uint8_t>{3, 4, 5}));
  mon::Async_Close(driver);
  fs::remove(link);
}

}  // namespace
