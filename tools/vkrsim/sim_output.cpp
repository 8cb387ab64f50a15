#include "tools/vkrsim/sim_output.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "platform/serial_line.h"

namespace vkrsim {
namespace {

const host::SerialSettings kChargerLine{9600, 'E', 8, 1};

// The charger's line, or that of the device a profile file describes.
host::SerialSettings LineOf(const SimOptions& options) {
  if (!options.fileProfile) return kChargerLine;
  const mon::LinkProfile& p = *options.fileProfile;
  const char parity = static_cast<char>(std::toupper(static_cast<unsigned char>(p.parity)));
  return {p.baud, parity, 8, p.stopBits};
}

bool OpenPty(Output& out, const host::SerialSettings& line, std::string& error) {
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
    error = std::string("openpty: ") + std::strerror(errno);
    return false;
  }
  out.ptyPath = ttyname(slave);
  // Raw, so that the other side sees the bytes as sent; the settings stay with the pty.
  host::SerialApplySettings(slave, line);
  close(slave);
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  fcntl(master, F_SETFD, FD_CLOEXEC);
  out.fd = master;
  return true;
}

bool OpenDevice(Output& out, const std::string& path, const host::SerialSettings& line,
                std::string& error) {
  // Non-blocking for the open only: without CLOCAL yet, it would wait for a carrier.
  int fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  if (!host::SerialApplySettings(fd, line)) {
    error = path + ": not a serial device";
    close(fd);
    return false;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  out.fd = fd;
  return true;
}

int CreateFile(const std::string& path, std::string& error) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) error = path + ": " + std::strerror(errno);
  return fd;
}

bool OpenFile(Output& out, const std::string& path, std::string& error) {
  if (path == "-") {
    out.fd = STDOUT_FILENO;
    out.ownsFd = false;
    return true;
  }
  out.fd = CreateFile(path, error);
  return out.fd >= 0;
}

constexpr int kDrainMs = 2000;
constexpr int kDrainStepMs = 10;
constexpr int kNothingWritten = -1;  // write() returned 0: no errno to tell why

// Writes from `done` on; 0 when all is out, else the errno that stopped it.
int WriteFrom(int fd, const uint8_t* data, size_t size, size_t& done) {
  while (done < size) {
    ssize_t n = write(fd, data + done, size - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n == 0) {
      return kNothingWritten;
    } else if (errno != EINTR) {
      return errno;
    }
  }
  return 0;
}

WriteStatus WriteAll(Output& out, const uint8_t* data, size_t size) {
  size_t done = 0;
  const int err = WriteFrom(out.fd, data, size, done);
  if (err == 0) return WriteStatus::Written;
  return err == EPIPE ? WriteStatus::Closed : WriteStatus::Failed;
}

// On a pty the bytes are lost while nobody listens; in fast mode a reader that is behind
// holds the stream back instead. `done` tells how many of the bytes the pty took.
WriteStatus WritePty(Output& out, const uint8_t* data, size_t size, bool fast, size_t& done) {
  if (!ListenerPresent(out)) {
    tcflush(out.fd, TCIOFLUSH);  // no stale bytes for the next program that opens the pty
    return fast ? WriteStatus::Blocked : WriteStatus::Dropped;
  }
  for (;;) {
    const int err = WriteFrom(out.fd, data, size, done);
    if (err == 0) return WriteStatus::Written;
    if (err == EIO) return WriteStatus::Dropped;
    if (err != EAGAIN) return WriteStatus::Failed;
    if (!fast) return WriteStatus::Dropped;  // an overrun: the rest is lost
    if (done == 0) return WriteStatus::Blocked;
    if (!ListenerPresent(out)) return WriteStatus::Dropped;
    if (WaitWritable(out, out.wakeFd, 100)) return WriteStatus::Dropped;  // told to stop
  }
}

// What the pty took goes to the copy as well; a copy that cannot be written fails the run.
WriteStatus WritePtyAndCopy(Output& out, const uint8_t* data, size_t size, bool fast) {
  size_t taken = 0;
  const WriteStatus status = WritePty(out, data, size, fast, taken);
  if (out.copyFd < 0 || taken == 0) return status;
  size_t copied = 0;
  return WriteFrom(out.copyFd, data, taken, copied) == 0 ? status : WriteStatus::Failed;
}

}  // namespace

bool OpenOutput(Output& out, const SimOptions& options, std::string& error) {
  out = Output{};
  out.kind = options.sink;
  out.protfile = options.protfile;
  out.ownsFd = true;
  if (!options.copyFile.empty() && (out.copyFd = CreateFile(options.copyFile, error)) < 0)
    return false;
  switch (options.sink) {
    case SinkKind::Pty: return OpenPty(out, LineOf(options), error);
    case SinkKind::Device: return OpenDevice(out, options.target, LineOf(options), error);
    case SinkKind::File: return OpenFile(out, options.target, error);
    case SinkKind::None: break;
  }
  error = "no output";
  return false;
}

// The bytes a pty holds for its reader are lost when the master closes: an orderly end
// waits (at most kDrainMs, or until told to end) until the reader has taken them. The
// slave is opened to ask, and not read.
void DrainPty(const Output& out) {
  if (out.kind != SinkKind::Pty || out.fd < 0 || !ListenerPresent(out)) return;
  const int slave = open(out.ptyPath.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (slave < 0) return;
  int empty = 0;  // bytes may still be on their way in the pty: two empty looks in a row
  for (int waited = 0; waited < kDrainMs && empty < 2; waited += kDrainStepMs) {
    int unread = 0;
    if (ioctl(slave, FIONREAD, &unread) != 0) break;
    empty = unread == 0 ? empty + 1 : 0;
    pollfd p{out.wakeFd, POLLIN, 0};
    if (poll(&p, out.wakeFd >= 0 ? 1 : 0, kDrainStepMs) > 0) break;  // told to end
  }
  close(slave);
}

void CloseOutput(Output& out) {
  DrainPty(out);
  if (out.fd >= 0 && out.ownsFd) close(out.fd);
  out.fd = -1;
  if (out.copyFd >= 0) close(out.copyFd);
  out.copyFd = -1;
}

bool ListenerPresent(const Output& out) {
  if (out.kind != SinkKind::Pty) return true;
  pollfd p{out.fd, POLLOUT, 0};
  poll(&p, 1, 0);
  return !(p.revents & POLLHUP);
}

WriteStatus WriteOut(Output& out, const uint8_t* data, size_t size, bool fast) {
  std::string text;
  const ProtfileWriter before = out.text;
  if (out.protfile) {
    AppendProtfileText(out.text, data, size, text);
    data = reinterpret_cast<const uint8_t*>(text.data());
    size = text.size();
  }
  WriteStatus status = out.kind == SinkKind::Pty ? WritePtyAndCopy(out, data, size, fast)
                                                 : WriteAll(out, data, size);
  if (status == WriteStatus::Blocked) out.text = before;  // the same bytes come again
  return status;
}

bool WaitWritable(const Output& out, int wakeFd, int milliseconds) {
  pollfd p[2] = {{out.fd, POLLOUT, 0}, {wakeFd, POLLIN, 0}};
  int n = poll(p, wakeFd >= 0 ? 2 : 1, milliseconds);
  return n > 0 && wakeFd >= 0 && (p[1].revents & POLLIN);
}

}  // namespace vkrsim
