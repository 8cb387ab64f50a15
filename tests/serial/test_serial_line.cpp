#include <gtest/gtest.h>
#include <termios.h>

#include <atomic>
#include <mutex>
#include <vector>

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
  } cases[] = {{ENOENT, SerialError::NotFound},        {ENXIO, SerialError::NotFound},
               {ENODEV, SerialError::NotFound},        {EACCES, SerialError::PermissionDenied},
               {EPERM, SerialError::PermissionDenied}, {EBUSY, SerialError::Busy},
               {EIO, SerialError::Other}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    EXPECT_EQ(host::SerialErrorOfOpen(c.err), c.kind);
  }
  EXPECT_EQ(host::SerialErrorText(SerialError::PermissionDenied, EACCES, "/dev/ttyS0"),
            "permission denied: add the user to the dialout group");
  EXPECT_EQ(host::SerialErrorText(SerialError::Busy, EBUSY, "/dev/ttyS0"),
            "busy: another program holds the port");
  EXPECT_EQ(host::SerialErrorText(SerialError::Other, EIO, "/dev/ttyS0"),
            "/dev/ttyS0: Input/output error");
}

// The line on its own: the sink sees every byte once, in order, across many reads.
TEST(SerialLine, SinkGetsTheBytesInOrder) {
  PtyPair pty;
  ASSERT_TRUE(pty.ok());
  std::mutex m;
  std::vector<uint8_t> got;
  host::SerialLine line;
  ASSERT_TRUE(host::SerialLineOpen(line, pty.path, {}, [&](const uint8_t* d, size_t n) {
    std::lock_guard lock(m);
    got.insert(got.end(), d, d + n);
  }));
  auto bytes = Sequence(20000, 5);
  ASSERT_TRUE(pty.Write(bytes));
  ASSERT_TRUE(WaitUntil([&] { return line.bytesRead >= bytes.size(); }));
  host::SerialLineClose(line);
  EXPECT_FALSE(host::SerialLineIsOpen(line));
  EXPECT_EQ(got, bytes);
}

TEST(SerialLine, ClosingWhileUnpluggedEndsTheRetries) {
  PtyPair pty;
  ASSERT_TRUE(pty.ok());
  host::SerialLine line;
  line.reopenIntervalMs = 10000;  // the close must not wait for the next try
  ASSERT_TRUE(host::SerialLineOpen(line, pty.path, {}, nullptr));
  pty.Close();
  ASSERT_TRUE(WaitUntil([&] { return !line.connected; }));
  host::SerialLineClose(line);
  EXPECT_FALSE(host::SerialLineIsOpen(line));
  EXPECT_EQ(line.fd, -1);
}

}  // namespace
