#pragma once
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform/serial_identity.h"

struct termios;  // <termios.h> stays out: its macros (ECHO, B0, ...) would reach every user

// The host's serial line: a tty device opened for receiving only, with a reader thread
// that hands every byte to a sink and survives the device going away and coming back.
namespace host {

struct SerialSettings {
  int baud = 9600;
  char parity = 'E';  // 'N', 'E', 'O', 'M' (mark), 'S' (space); upper case
  int dataBits = 8;   // 5..8
  int stopBits = 1;   // 1 or 2
  bool operator==(const SerialSettings&) const = default;
};

enum class SerialError {
  None,
  NotFound,
  NotATty,
  InUse,
  Alias,
  OtherDevice,
  PermissionDenied,
  Busy,
  Other
};

constexpr int kSerialReopenIntervalMs = 1000;
// How often an open line is checked again for a process that made it its terminal.
constexpr int kSerialOwnerCheckMs = 10000;

// The host device of COM1..COM4: the environment variable COMn, else /dev/ttyS(n-1). A port
// number outside 1..4 is COM1.
std::string ComDevicePath(int port);

// Called from the reader thread with the bytes of one read, in arrival order.
using SerialSink = std::function<void(const uint8_t* data, size_t size)>;

class SerialLine {
 public:
  std::string path;
  SerialSettings settings;  // as requested
  SerialSettings readBack;  // as the device reported after programming
  SerialError error = SerialError::None;
  std::string errorText;  // host reason of the last failure, for a second line
  int reopenIntervalMs = kSerialReopenIntervalMs;  // how often a vanished device is tried again
  int ownerCheckMs = kSerialOwnerCheckMs;          // how often the open device is checked again
  SerialSink sink;
  std::string procRoot = "/proc";  // where the in-use check reads the processes; for tests
  SerialRoots roots;               // where a device's identity is read; for tests
  SerialIdentity identity;         // of the device the first open found
  // Called from the reader when the device goes away or comes back (connected changed).
  std::function<void()> connectionChanged;

  std::atomic<int> readerStarts{0};  // reader threads started, for tests
  std::atomic<bool> connected{false};
  std::atomic<int> reconnects{0};   // how often the device came back after going away
  std::atomic<int> reopenTries{0};  // how often a vanished device was tried again
  std::atomic<int> ownerChecks{0};  // checks of the open device, for tests
  std::atomic<int> ownerLosses{0};  // devices let go because a process took them as terminal
  // The name now leads to another device, which is left alone; counted each time it is found.
  std::atomic<bool> otherDevice{false};
  std::atomic<int> otherDeviceFinds{0};
  std::atomic<uint64_t> bytesRead{0};  // bytes handed to the sink so far
  // Set by the sink: bytes that may still come before anyone needs them. The reader then
  // sleeps through most of their line time and takes them in one read from the tty buffer.
  std::atomic<int> quietBytes{0};

  SerialLine();
  SerialLine(const SerialLine&) = delete;
  SerialLine& operator=(const SerialLine&) = delete;
  ~SerialLine();

  // Opens the device: read only, no controlling tty, non-blocking, exclusive (flock and
  // TIOCEXCL), programmed raw with the settings and read back. Starts the reader thread,
  // or sets the parked one of an earlier open going.
  // A terminal that some process has as its controlling terminal is refused (InUse): it
  // belongs to a shell or a program. A reopen after an unplug makes the same checks and takes
  // the device only when its identity is the one of the first open.
  // On failure returns false with error and errorText set; nothing is left open or changed.
  bool Open(const std::string& device, const SerialSettings& wanted, SerialSink onBytes);
  // Programs new settings on the open line (and on every reopen after an unplug).
  bool Configure(const SerialSettings& wanted);
  // Asks the reader to check the open device again now (at a device-on): a terminal that a
  // process made its own after the open is let go, its mode as that process has it.
  void CheckOwner();
  // Parks the reader and closes the device, putting its mode at open back; does nothing
  // when it is not open. The reader thread ends with the line.
  void Close();
  bool IsOpen() const { return open; }

  // The reader thread, for measurements of its CPU time.
  std::thread::native_handle_type ReaderThread() { return reader.native_handle(); }

 private:
  // The reader thread's side shares the device and the thread with the calls above.
  friend struct SerialReader;

  std::mutex fdMutex;  // guards fd against the reader's close and reopen
  int fd = -1;
  std::unique_ptr<termios> found;  // the device's mode at open, put back at every close
  int stopPipe[2] = {-1, -1};      // wakes the reader for a park or its end
  std::thread reader;
  // The reader outlives a close and serves the next open (a port switch): in between it
  // is parked, holding nothing. It ends with the line.
  enum class ReaderOrder { Run, Park, End };
  std::mutex orderMutex;
  std::condition_variable orderChanged;
  ReaderOrder order = ReaderOrder::Run;
  bool parked = false;
  bool open = false;
  std::atomic<bool> ownerCheckAsked{false};
};

// The raw termios of the settings on top of t: the requested size, parity, stop bits and
// rate, CLOCAL and CREAD, no input parity check, no flow control.
void SerialMakeTermios(termios& t, const SerialSettings& settings);
// termios helpers, also used to check a device from the outside (tests, the simulator).
// True also when the device keeps everything but the parity, as a pty does.
bool SerialApplySettings(int fd, const SerialSettings& settings);
bool SerialReadSettings(int fd, SerialSettings& out);
// The termios rate for a baud figure; rates without a termios constant get the next lower one.
unsigned SerialSpeedFor(int baud);
int SerialBaudOf(unsigned speed);

// True when a running process has the device (a character device number, st_rdev) as its
// controlling terminal, as the tty_nr field of /proc/PID/stat tells. procRoot is for tests.
bool TerminalInUse(unsigned long long rdev, const std::string& procRoot = "/proc");
// The terminal an open descriptor reached (TIOCGDEV), which differs from its node for the
// aliases /dev/tty, /dev/console and /dev/tty0. False when it cannot be told: an alias on a
// kernel without TIOCGDEV.
bool OpenedTerminal(int fd, unsigned long long& rdev);
// A device number as TIOCGDEV and tty_nr encode it, back to a dev_t.
unsigned long long DeviceOfTtyNr(unsigned long long ttyNr);
// The tty_nr encoding of a device number (the kernel's new_encode_dev).
unsigned long long TtyNrOf(unsigned long long rdev);
// The tty_nr field of one /proc/PID/stat line; -1 when the line cannot be read.
long long TtyNrOfStatLine(std::string_view line);

// The kind of failure of an open() that ended with errno err.
SerialError SerialErrorOfOpen(int err);
std::string SerialErrorText(SerialError error, int err, const std::string& path);

}  // namespace host
