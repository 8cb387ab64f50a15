#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "platform/serial_line.h"

// The serial port driver: receive only, a 4096-byte ring filled by the host line's reader
// thread and emptied by the receiver one byte at a time.
namespace mon {

constexpr int kRxRingSize = 4096;

// Single producer (the reader thread writes head), single consumer (Async_GetByte writes
// tail). It holds at most 4095 bytes; count is changed by both sides atomically.
struct RxRing {
  std::array<uint8_t, kRxRingSize> data{};
  std::atomic<uint16_t> head{0};
  std::atomic<uint16_t> tail{0};
  std::atomic<uint16_t> count{0};
};

// Stores one byte as the receive handler does; false (byte dropped) when the ring is full.
bool RxRingPut(RxRing& ring, uint8_t byte);
// Takes the oldest byte; false when the ring is empty.
bool RxRingGet(RxRing& ring, uint8_t& byte);
// Empties the ring; only while no producer runs.
void RxRingClear(RxRing& ring);

// The driver's record of the port and the line settings last requested.
struct AsyncDriver {
  AsyncDriver() = default;
  AsyncDriver(const AsyncDriver&) = delete;
  AsyncDriver& operator=(const AsyncDriver&) = delete;
  ~AsyncDriver();  // closes the port

  bool open = false;
  int port = 0;        // 1..4 of the open port
  std::string device;  // host device of that port
  uint16_t baud = 0;
  char parity = 'N';
  int dataBits = 8;
  int stopBits = 1;
  uint16_t divisor = 0;        // the UART divisor latch value of baud
  uint8_t lineControl = 0;     // the UART line control value of parity, data and stop bits
  std::string lastError;       // host reason of the last failed open
  std::atomic<int> wakeAt{1};  // waiting bytes that make the reader wake the main thread
  std::atomic<int64_t> lastByteMillis{-1};  // monotonic time the newest byte came, -1 none
  // Changes of the connection (device gone, back), counted by the reader, which notes how
  // many bytes it had put into the ring by then: the consumer drops those that it has not
  // taken yet, so no report is made of two devices' bytes.
  std::atomic<int> lineChanges{0};
  std::atomic<uint64_t> bytesPut{0};
  std::atomic<uint64_t> bytesPutAtChange{0};
  int lineChangesSeen = 0;  // the consumer's side from here on
  uint64_t bytesTaken = 0;
  bool collectorStale = false;  // the receiver has not yet heard of the last change
  int otherDeviceNoticed = 0;   // finds of another device that Async_LineNotice has told
  int ownerLossesNoticed = 0;   // and losses of the line to a process
  RxRing ring;
  host::SerialLine line;
};

// Marks the port closed (closing it if open) and empties the ring and counters.
void Async_Init(AsyncDriver& d);
// Opens COM1..COM4 (device from the environment variable COMn, default /dev/ttyS(n-1)).
// A port other than 1 whose device does not exist falls back to COM1 without a message.
// Any open port is closed first; the ring is emptied. False when the device cannot be
// opened or is not a tty; Async_LastError() then tells why.
bool Async_Open(AsyncDriver& d, int port, uint16_t baud, char parity, int dataBits, int stopBits);
// Closes the open port; nothing when none is open. Also runs at every end of the program.
void Async_Close(AsyncDriver& d);
// Changes the line settings of the open port; the ring and its bytes stay.
void Async_SetLine(AsyncDriver& d, uint16_t baud, char parity, int dataBits, int stopBits);
// The oldest waiting byte; false when the ring is empty.
bool Async_GetByte(AsyncDriver& d, uint8_t& byte);
// The number of bytes waiting in the ring.
int Async_Count(AsyncDriver& d);
// True once after each change of the connection (device gone, back, a port opened): the
// ring holds nothing from before it, and whatever was collected from the old device must go.
bool Async_TakeLineChange(AsyncDriver& d);
// The reader wakes a waiting main thread only once this many bytes wait (1: every byte),
// and may sleep through the line time of the bytes still missing.
void Async_WakeAt(AsyncDriver& d, int count);
// The monotonic milliseconds when the newest byte arrived; -1 before the first.
int64_t Async_LastByteMillis(const AsyncDriver& d);
// Checks the open line again for a process that made it its terminal (at a device-on).
void Async_CheckOwner(AsyncDriver& d);
// Once after each time the reader found another device under the port's name, or let the
// line go because a process made it its terminal: the line that says so; "" otherwise.
std::string Async_LineNotice(AsyncDriver& d);
// That line, in the host's words (CP437).
std::string Async_LineNoticeText(const AsyncDriver& d);
// The line that tells of the open line let go because a process made it its terminal.
std::string Async_OwnerLossText(const AsyncDriver& d);
// The host reason of the last failed Async_Open, as one line of text ("" when none).
std::string Async_LastError(const AsyncDriver& d);

// The driver's table lookups (UART values, kept as the original computed them).
uint16_t Async_Divisor(uint16_t baud);
uint8_t Async_LineControl(char parity, int dataBits, int stopBits);

}  // namespace mon
