#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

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

enum class SerialError { None, NotFound, NotATty, PermissionDenied, Busy, Other };

constexpr int kSerialReopenIntervalMs = 1000;

// Called from the reader thread with the bytes of one read, in arrival order.
using SerialSink = std::function<void(const uint8_t* data, size_t size)>;

struct SerialLine {
  std::string path;
  SerialSettings settings;           // as requested
  SerialSettings readBack;           // as the device reported after programming
  SerialError error = SerialError::None;
  std::string errorText;             // host reason of the last failure, for a second line
  int reopenIntervalMs = kSerialReopenIntervalMs;  // how often a vanished device is tried again
  SerialSink sink;

  std::mutex fdMutex;                // guards fd against the reader's close and reopen
  int fd = -1;
  int stopPipe[2] = {-1, -1};
  std::thread reader;
  std::atomic<bool> connected{false};
  std::atomic<int> reconnects{0};    // how often the device came back after going away
  std::atomic<uint64_t> bytesRead{0};  // bytes handed to the sink so far
  // Set by the sink: bytes that may still come before anyone needs them. The reader then
  // sleeps through most of their line time and takes them in one read from the tty buffer.
  std::atomic<int> quietBytes{0};

  SerialLine() = default;
  SerialLine(const SerialLine&) = delete;
  SerialLine& operator=(const SerialLine&) = delete;
  ~SerialLine();
};

// Opens the device: read only, no controlling tty, non-blocking, exclusive (flock and
// TIOCEXCL), programmed raw with the settings and read back. Starts the reader thread.
// On failure returns false with error and errorText set; nothing is left open.
bool SerialLineOpen(SerialLine& line, const std::string& path, const SerialSettings& settings,
                    SerialSink sink);
// Programs new settings on the open line (and on every reopen after an unplug).
bool SerialLineConfigure(SerialLine& line, const SerialSettings& settings);
// Stops the reader and closes the device; does nothing when it is not open.
void SerialLineClose(SerialLine& line);
bool SerialLineIsOpen(const SerialLine& line);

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

// The kind of failure of an open() that ended with errno err.
SerialError SerialErrorOfOpen(int err);
std::string SerialErrorText(SerialError error, int err, const std::string& path);

}  // namespace host
