#pragma once
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/wait.h"

// A pseudo-terminal standing in for a serial device: the test writes to the master and
// the driver opens the slave by its path.
struct PtyPair {
  int master = -1;
  int slave = -1;
  std::string path;

  PtyPair() {
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) == 0) path = ttyname(slave);
  }
  ~PtyPair() { Close(); }
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  bool Ok() const { return master >= 0; }
  void Close() {
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
    master = slave = -1;
  }
  bool Write(const std::vector<uint8_t>& bytes) const {
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = write(master, bytes.data() + done, bytes.size() - done);
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }
};

// Blocks in the program's wait primitive until the condition holds, at most a few seconds.
template <typename Condition>
bool WaitUntil(Condition condition, int limitMs = 5000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    host::WaitForInput(20);
  }
  return true;
}

inline std::vector<uint8_t> Sequence(size_t n, uint8_t first = 0) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(first + i * 7);
  return v;
}

// Points the symlink `link` (the device's name) at `target` in one step, as udev does.
inline void PointLinkAt(const std::string& link, const std::string& target) {
  std::string tmp = link + ".new";
  unlink(tmp.c_str());
  if (symlink(target.c_str(), tmp.c_str()) == 0) rename(tmp.c_str(), link.c_str());
}

// A child process in a session of its own that has the terminal at `path` as its
// controlling terminal, as a shell on that terminal would; it ends with the object.
class ControllingTerminalHolder {
 public:
  explicit ControllingTerminalHolder(const std::string& path) {
    // Close-on-exec: a program the test starts later must not keep the child waiting.
    int ready[2], hold[2];
    if (pipe2(ready, O_CLOEXEC) != 0) return;
    if (pipe2(hold, O_CLOEXEC) != 0) {
      close(ready[0]);
      close(ready[1]);
      return;
    }
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(hold[1]);
      char ok = 0;
      int fd = -1;
      if (setsid() >= 0 && (fd = open(path.c_str(), O_RDWR | O_NOCTTY)) >= 0 &&
          ioctl(fd, TIOCSCTTY, 0) == 0)
        ok = 1;
      ssize_t ignored = write(ready[1], &ok, 1);
      (void)ignored;
      char c;
      while (read(hold[0], &c, 1) > 0) {
      }
      _exit(0);
    }
    close(ready[1]);
    close(hold[0]);
    hold_ = hold[1];
    char ok = 0;
    holding_ = pid_ > 0 && read(ready[0], &ok, 1) == 1 && ok == 1;
    close(ready[0]);
  }
  ~ControllingTerminalHolder() {
    if (hold_ >= 0) close(hold_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  ControllingTerminalHolder(const ControllingTerminalHolder&) = delete;
  ControllingTerminalHolder& operator=(const ControllingTerminalHolder&) = delete;

  bool Holding() const { return holding_; }
  pid_t Pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int hold_ = -1;
  bool holding_ = false;
};

// The parts of a terminal mode a serial open changes.
inline bool SameMode(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && cfgetispeed(&a) == cfgetispeed(&b) &&
         cfgetospeed(&a) == cfgetospeed(&b) && a.c_cc[VMIN] == b.c_cc[VMIN] &&
         a.c_cc[VTIME] == b.c_cc[VTIME];
}

// A mode no serial open would leave behind: cooked, echo, output processing, 38400 baud.
inline termios DistinctMode(int fd) {
  termios t{};
  tcgetattr(fd, &t);
  t.c_iflag |= ICRNL | IXON;
  t.c_oflag |= OPOST | ONLCR;
  t.c_lflag |= ICANON | ECHO | ISIG;
  cfsetispeed(&t, B38400);
  cfsetospeed(&t, B38400);
  tcsetattr(fd, TCSANOW, &t);
  tcgetattr(fd, &t);
  return t;
}
