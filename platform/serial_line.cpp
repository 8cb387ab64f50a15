#include "platform/serial_line.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace host {
namespace {

struct SpeedEntry {
  int baud;
  speed_t speed;
};

constexpr SpeedEntry kSpeeds[] = {
    {50, B50},       {75, B75},        {110, B110},   {134, B134},     {150, B150},
    {200, B200},     {300, B300},      {600, B600},   {1200, B1200},   {1800, B1800},
    {2400, B2400},   {4800, B4800},    {9600, B9600}, {19200, B19200}, {38400, B38400},
    {57600, B57600}, {115200, B115200}};

tcflag_t SizeFlag(int dataBits) {
  switch (dataBits) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    default: return CS8;
  }
}

tcflag_t ParityFlags(char parity) {
  switch (parity) {
    case 'E': return PARENB;
    case 'O': return PARENB | PARODD;
    case 'M': return PARENB | PARODD | CMSPAR;
    case 'S': return PARENB | CMSPAR;
    default: return 0;
  }
}

char ParityOf(tcflag_t cflag) {
  if (!(cflag & PARENB)) return 'N';
  bool odd = cflag & PARODD;
  if (cflag & CMSPAR) return odd ? 'M' : 'S';
  return odd ? 'O' : 'E';
}

int DataBitsOf(tcflag_t cflag) {
  switch (cflag & CSIZE) {
    case CS5: return 5;
    case CS6: return 6;
    case CS7: return 7;
    default: return 8;
  }
}

// Puts the mode found at open back (when there is one) and lets the device go.
void ReleaseFd(int fd, const termios* found) {
  if (found) tcsetattr(fd, TCSANOW, found);
  ioctl(fd, TIOCNXCL);
  flock(fd, LOCK_UN);
  close(fd);
}

// What an open checks beyond the device itself.
struct OpenChecks {
  const std::string& procRoot;
  const SerialRoots& roots;
  const SerialIdentity* expected;  // the first open's device; null at the first open
};

// In use by a shell or a program, judged by the terminal the open reached; an alias whose
// terminal cannot be told is refused on its own.
SerialError OwnerCheck(int fd, const OpenChecks& checks, SerialIdentity& identity) {
  unsigned long long rdev = 0;
  if (!OpenedTerminal(fd, rdev)) return SerialError::Alias;
  if (TerminalInUse(rdev, checks.procRoot)) return SerialError::InUse;
  identity = SerialIdentityOf(rdev, checks.roots);
  if (checks.expected && identity != *checks.expected) return SerialError::OtherDevice;
  return SerialError::None;
}

// The checks of every open, in order; None when the device may be taken.
SerialError CheckDevice(int fd, const OpenChecks& checks, termios& found,
                        SerialIdentity& identity) {
  if (tcgetattr(fd, &found) != 0) return SerialError::NotATty;
  if (const SerialError owner = OwnerCheck(fd, checks, identity); owner != SerialError::None)
    return owner;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) return SerialError::Busy;
  return SerialError::None;
}

// Opens, checks and programs the device; -1 with error and errorText set on failure, and
// then the device is left as it was found.
int OpenDevice(const std::string& path, const OpenChecks& checks, const SerialSettings& settings,
               SerialError& error, std::string& errorText, SerialSettings& readBack, termios& found,
               SerialIdentity& identity) {
  int fd = open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  SerialError failure = SerialError::None;
  int err = 0;
  if (fd < 0) {
    err = errno;
    failure = SerialErrorOfOpen(err);
  } else {
    failure = CheckDevice(fd, checks, found, identity);
    bool changed = false;
    if (failure == SerialError::None) {
      ioctl(fd, TIOCEXCL);  // no further opens; root may still open, flock stops it then
      changed = true;
      if (!SerialApplySettings(fd, settings) || !SerialReadSettings(fd, readBack)) {
        err = errno;
        failure = SerialError::Other;
      }
    }
    if (failure != SerialError::None) {
      // Not taken: the exclusive mode and the lock stay another holder's.
      if (changed) {
        ReleaseFd(fd, &found);
      } else {
        close(fd);
      }
      fd = -1;
    }
  }
  error = failure;
  errorText = failure == SerialError::None ? "" : SerialErrorText(failure, err, path);
  return fd;
}

constexpr int kGatherMs = 10;  // 9 bytes at 9600 baud; the tty buffer holds 4096
constexpr size_t kGatherBelow = 16;
// The last bytes of a quiet stretch are awaited by poll, so that they are handed over the
// moment they arrive.
constexpr int kQuietTail = 32;
constexpr int kMaxQuietMs = 1000;

}  // namespace

// The reader thread and what it shares with the calls of the main thread.
struct SerialReader {
  // The line time of the bytes nobody needs yet, less the tail; 0 when there is nothing to
  // sleep through.
  static int QuietMs(SerialLine& line) {
    const int quiet = line.quietBytes.load() - kQuietTail;
    if (quiet <= 0) return 0;
    SerialSettings s;
    {
      std::lock_guard lock(line.fdMutex);  // the main thread may program new settings
      s = line.settings;
    }
    if (s.baud <= 0) return 0;
    const int bits = 1 + s.dataBits + (s.parity == 'N' ? 0 : 1) + s.stopBits;
    return static_cast<int>(std::min<int64_t>(int64_t{quiet} * bits * 1000 / s.baud, kMaxQuietMs));
  }

  // True when a stop was requested within the time.
  static bool WaitForStop(SerialLine& line, int milliseconds) {
    pollfd p{line.stopPipe[0], POLLIN, 0};
    int r = poll(&p, 1, milliseconds);
    return r > 0;
  }

  // restoreMode false: the terminal is another process's now, and keeps its mode.
  static void DropDevice(SerialLine& line, bool restoreMode = true) {
    std::lock_guard lock(line.fdMutex);
    // Fails quietly when unplugged.
    if (line.fd >= 0) ReleaseFd(line.fd, restoreMode ? line.found.get() : nullptr);
    line.fd = -1;
    line.connected = false;
    if (line.connectionChanged) line.connectionChanged();
  }

  // Another device under the name is told once, until the name leads elsewhere again.
  static void NoteOtherDevice(SerialLine& line, bool found) {
    if (found == line.otherDevice) return;
    line.otherDevice = found;
    if (!found) return;
    ++line.otherDeviceFinds;
    if (line.connectionChanged) line.connectionChanged();
  }

  // Takes the device back only when it passes every check of the first open; otherwise the
  // reader waits quietly and tries again later.
  static void TryReopen(SerialLine& line) {
    std::lock_guard lock(line.fdMutex);
    SerialError error;
    std::string text;
    SerialSettings readBack;
    termios found{};
    SerialIdentity identity;
    const OpenChecks checks{line.procRoot, line.roots, &line.identity};
    int fd = OpenDevice(line.path, checks, line.settings, error, text, readBack, found, identity);
    ++line.reopenTries;
    NoteOtherDevice(line, error == SerialError::OtherDevice);
    if (fd < 0) return;
    *line.found = found;
    line.fd = fd;
    line.readBack = readBack;
    line.connected = true;
    ++line.reconnects;
    if (line.connectionChanged) line.connectionChanged();
  }

  // Returns false when the device went away.
  static bool ReadAvailable(SerialLine& line, int fd, size_t& got) {
    uint8_t buffer[1024];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      got = static_cast<size_t>(n);
      if (line.sink) line.sink(buffer, static_cast<size_t>(n));
      line.bytesRead += static_cast<uint64_t>(n);
      return true;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return true;
    return false;  // 0 (end) or EIO: unplugged
  }

  static int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }

  // A shell may make the line its terminal after the open (root can): then it is let go.
  // Returns false when it was.
  static bool CheckOwner(SerialLine& line, int fd) {
    ++line.ownerChecks;
    unsigned long long rdev = 0;
    if (OpenedTerminal(fd, rdev) && !TerminalInUse(rdev, line.procRoot)) return true;
    ++line.ownerLosses;
    DropDevice(line, false);
    return false;
  }

  // Checks the open device when a check is asked for or due; false when it was let go.
  static bool OwnerCheckDue(SerialLine& line, int fd, int64_t& due) {
    const int64_t now = NowMs();
    if (!line.ownerCheckAsked.exchange(false) && now < due) return true;
    due = now + line.ownerCheckMs;
    return CheckOwner(line, fd);
  }

  // Serves the open device until a park or the end is asked for.
  static void ServeLine(SerialLine& line) {
    int64_t checkDue = NowMs() + line.ownerCheckMs;
    for (;;) {
      int fd = line.fd;  // only this thread changes fd while the reader runs
      if (fd < 0) {
        if (WaitForStop(line, line.reopenIntervalMs)) return;
        TryReopen(line);
        checkDue = NowMs() + line.ownerCheckMs;
        continue;
      }
      if (!OwnerCheckDue(line, fd, checkDue)) continue;
      pollfd p[2] = {{fd, POLLIN, 0}, {line.stopPipe[0], POLLIN, 0}};
      const int64_t untilCheck = std::max<int64_t>(checkDue - NowMs(), 0);
      int r = poll(p, 2, static_cast<int>(untilCheck));
      if (r == 0) continue;  // a check is due
      if (r < 0) {
        if (errno == EINTR) continue;
        DropDevice(line);
        continue;
      }
      if (p[1].revents) return;
      bool alive = true;
      if (p[0].revents & POLLIN) {
        size_t got = 0;
        alive = ReadAvailable(line, fd, got);
        // Let a few bytes gather when they come one by one: a UART that hands over every
        // byte on its own would otherwise wake the reader 873 times a second at 9600 baud.
        // While the consumer needs none of the next bytes, sleep through their line time.
        int sleepMs = alive && got > 0 && got < kGatherBelow ? kGatherMs : 0;
        if (alive && got > 0) sleepMs = std::max(sleepMs, QuietMs(line));
        if (sleepMs > 0 && WaitForStop(line, sleepMs)) return;
      } else if (p[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
        alive = false;
      }
      if (!alive) DropDevice(line);
    }
  }

  // Takes the wake byte, tells the closer the reader is parked and waits for the next order;
  // false when the line ends.
  static bool Park(SerialLine& line) {
    char wake;
    while (read(line.stopPipe[0], &wake, 1) < 0 && errno == EINTR) {
    }
    std::unique_lock lock(line.orderMutex);
    line.parked = true;
    line.orderChanged.notify_all();
    line.orderChanged.wait(lock, [&] { return line.order != SerialLine::ReaderOrder::Park; });
    if (line.order == SerialLine::ReaderOrder::End) return false;
    line.parked = false;
    return true;
  }

  static void ReaderLoop(SerialLine& line) {
    do ServeLine(line);
    while (Park(line));
  }

  // Asks the reader for a park or its end and waits until it holds nothing of the device.
  static void OrderReader(SerialLine& line, SerialLine::ReaderOrder order) {
    std::unique_lock lock(line.orderMutex);
    line.order = order;
    if (line.parked) {
      line.orderChanged.notify_all();
      return;
    }
    char stop = 1;
    while (write(line.stopPipe[1], &stop, 1) < 0 && errno == EINTR) {
    }
    line.orderChanged.wait(lock, [&] { return line.parked; });
  }

  static void ResumeReader(SerialLine& line) {
    std::lock_guard lock(line.orderMutex);
    line.order = SerialLine::ReaderOrder::Run;
    line.orderChanged.notify_all();
  }

  static void StartReader(SerialLine& line) {
    ++line.readerStarts;
    // The reader takes no signals: they belong to the main program's orderly end.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    line.reader = std::thread(ReaderLoop, std::ref(line));
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
  }
};

unsigned SerialSpeedFor(int baud) {
  speed_t best = kSpeeds[0].speed;
  for (const auto& e : kSpeeds)
    if (e.baud <= baud) best = e.speed;
  return best;
}

int SerialBaudOf(unsigned speed) {
  for (const auto& e : kSpeeds)
    if (e.speed == speed) return e.baud;
  return 0;
}

void SerialMakeTermios(termios& t, const SerialSettings& settings) {
  cfmakeraw(&t);
  // A byte with a parity error is delivered as it arrived, as the UART hands it over.
  t.c_iflag &= ~(INPCK | IGNPAR | PARMRK | ISTRIP | IXON | IXOFF | IXANY);
  t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  t.c_cflag |= CLOCAL | CREAD | SizeFlag(settings.dataBits) | ParityFlags(settings.parity);
  if (settings.stopBits == 2) t.c_cflag |= CSTOPB;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  speed_t speed = SerialSpeedFor(settings.baud);
  cfsetispeed(&t, speed);
  cfsetospeed(&t, speed);
}

bool SerialApplySettings(int fd, const SerialSettings& settings) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) return false;
  SerialMakeTermios(t, settings);
  if (tcsetattr(fd, TCSANOW, &t) == 0) return true;
  if (errno != EINVAL) return false;
  // The C library reports EINVAL when the device kept everything but the parity (a pty
  // carries no parity bit). Bytes arrive all the same, so that is a working line.
  SerialSettings got;
  if (!SerialReadSettings(fd, got)) return false;
  got.parity = settings.parity;
  SerialSettings want = settings;
  want.baud = SerialBaudOf(SerialSpeedFor(settings.baud));
  want.dataBits = DataBitsOf(SizeFlag(settings.dataBits));
  want.stopBits = settings.stopBits == 2 ? 2 : 1;
  if (got == want) return true;
  errno = EINVAL;
  return false;
}

bool SerialReadSettings(int fd, SerialSettings& out) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) return false;
  out.baud = SerialBaudOf(cfgetispeed(&t));
  out.parity = ParityOf(t.c_cflag);
  out.dataBits = DataBitsOf(t.c_cflag);
  out.stopBits = (t.c_cflag & CSTOPB) ? 2 : 1;
  return true;
}

std::string ComDevicePath(int port) {
  if (port < 1 || port > 4) port = 1;
  const std::string name = "COM" + std::to_string(port);
  if (const char* value = std::getenv(name.c_str()); value != nullptr && *value != '\0')
    return value;
  return "/dev/ttyS" + std::to_string(port - 1);
}

unsigned long long TtyNrOf(unsigned long long rdev) {
  unsigned long long maj = major(rdev), min = minor(rdev);
  return (min & 0xff) | (maj << 8) | ((min & ~0xffULL) << 12);
}

long long TtyNrOfStatLine(std::string_view line) {
  // "pid (comm) state ppid pgrp session tty_nr ...": comm may hold blanks and ")".
  const size_t close = line.rfind(')');
  if (close == std::string_view::npos) return -1;
  size_t at = close + 1;
  for (int field = 0; field < 4; ++field) {  // state, ppid, pgrp, session
    while (at < line.size() && line[at] == ' ') ++at;
    if (at == line.size()) return -1;
    while (at < line.size() && line[at] != ' ') ++at;
  }
  while (at < line.size() && line[at] == ' ') ++at;
  long long value = 0;
  const auto [end, ec] = std::from_chars(line.data() + at, line.data() + line.size(), value);
  return ec == std::errc{} ? value : -1;
}

namespace {

// The tty_nr of one process, read from its stat file in the open /proc folder.
long long TtyNrOfProcess(int procFd, const char* pid) {
  char path[32];
  const int length = std::snprintf(path, sizeof path, "%s/stat", pid);
  if (length <= 0 || static_cast<size_t>(length) >= sizeof path) return -1;
  const int fd = openat(procFd, path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  // The fields up to tty_nr fit: comm holds at most 64 bytes.
  char buf[256];
  const ssize_t got = read(fd, buf, sizeof buf);
  close(fd);
  if (got <= 0) return -1;
  std::string_view line(buf, static_cast<size_t>(got));
  const size_t end = line.find('\n');
  if (end != std::string_view::npos) line = line.substr(0, end);
  return TtyNrOfStatLine(line);
}

}  // namespace

bool TerminalInUse(unsigned long long rdev, const std::string& procRoot) {
  const long long want = static_cast<long long>(TtyNrOf(rdev));
  const int procFd = open(procRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (procFd < 0) return false;
  DIR* dir = fdopendir(procFd);
  if (!dir) {
    close(procFd);
    return false;
  }
  bool inUse = false;
  while (dirent* e = readdir(dir)) {
    if (!std::isdigit(static_cast<unsigned char>(e->d_name[0]))) continue;
    if (TtyNrOfProcess(procFd, e->d_name) == want) {
      inUse = true;
      break;
    }
  }
  closedir(dir);
  return inUse;
}

unsigned long long DeviceOfTtyNr(unsigned long long ttyNr) {
  return makedev((ttyNr & 0xfff00) >> 8, (ttyNr & 0xff) | ((ttyNr >> 12) & 0xfff00));
}

namespace {

// The nodes that stand for another terminal: the caller's own, the console, the current VT.
bool IsTerminalAlias(unsigned long long rdev) {
  return rdev == makedev(5, 0) || rdev == makedev(5, 1) || rdev == makedev(4, 0);
}

}  // namespace

bool OpenedTerminal(int fd, unsigned long long& rdev) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
  unsigned int real = 0;
  if (ioctl(fd, TIOCGDEV, &real) == 0) {
    rdev = DeviceOfTtyNr(real);
    return true;
  }
  rdev = st.st_rdev;
  return !IsTerminalAlias(rdev);
}

SerialError SerialErrorOfOpen(int err) {
  switch (err) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case ENOTDIR: return SerialError::NotFound;
    case EACCES:
    case EPERM: return SerialError::PermissionDenied;
    case EBUSY: return SerialError::Busy;
    default: return SerialError::Other;
  }
}

std::string SerialErrorText(SerialError error, int err, const std::string& path) {
  switch (error) {
    case SerialError::None: return "";
    case SerialError::NotFound: return "not found: " + path + " does not exist";
    case SerialError::NotATty: return "no UART: " + path + " is not a serial device";
    case SerialError::InUse:
      return "in use: " + path + " is the terminal of a running shell or program";
    case SerialError::Alias:
      return "alias: " + path +
             " stands for another terminal, which cannot be told here; give the device itself";
    case SerialError::OtherDevice: return "another device now has the name " + path;
    case SerialError::PermissionDenied:
      return "permission denied: add the user to the dialout group";
    case SerialError::Busy: return "busy: another program holds the port";
    case SerialError::Other: break;
  }
  return path + ": " + std::strerror(err);
}

bool SerialLine::Open(const std::string& device, const SerialSettings& wanted, SerialSink onBytes) {
  Close();
  path = device;
  settings = wanted;
  reconnects = 0;
  reopenTries = 0;
  bytesRead = 0;
  otherDevice = false;
  auto mode = std::make_unique<termios>();
  const OpenChecks checks{procRoot, roots, nullptr};
  int opened = OpenDevice(device, checks, wanted, error, errorText, readBack, *mode, identity);
  if (opened < 0) return false;
  if (stopPipe[0] < 0 && pipe2(stopPipe, O_CLOEXEC) != 0) {
    int err = errno;
    ReleaseFd(opened, mode.get());
    error = SerialError::Other;
    errorText = SerialErrorText(SerialError::Other, err, device);
    return false;
  }
  fd = opened;
  found = std::move(mode);
  sink = std::move(onBytes);
  connected = true;
  open = true;
  if (reader.joinable()) {
    SerialReader::ResumeReader(*this);
  } else {
    SerialReader::StartReader(*this);
  }
  return true;
}

bool SerialLine::Configure(const SerialSettings& wanted) {
  std::lock_guard lock(fdMutex);
  settings = wanted;
  if (fd < 0) return false;  // applied when the device comes back
  return SerialApplySettings(fd, wanted) && SerialReadSettings(fd, readBack);
}

void SerialLine::CheckOwner() {
  if (!open) return;
  ownerCheckAsked = true;
  // The reader passes through its park with the order to run on, and checks first.
  char wake = 1;
  while (write(stopPipe[1], &wake, 1) < 0 && errno == EINTR) {
  }
}

void SerialLine::Close() {
  if (!open) return;
  SerialReader::OrderReader(*this, ReaderOrder::Park);
  SerialReader::DropDevice(*this);
  found.reset();
  sink = nullptr;
  open = false;
}

SerialLine::SerialLine() = default;

SerialLine::~SerialLine() {
  Close();
  if (reader.joinable()) {
    SerialReader::OrderReader(*this, ReaderOrder::End);
    reader.join();
  }
  for (int& fd : stopPipe)
    if (fd >= 0) close(fd);
}

}  // namespace host
