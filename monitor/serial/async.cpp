/*
 * Receives bytes from a serial port into a ring and hands them to one consumer, with the line set
 * up through UART-style divisor and line-control values. The host line's reader runs StoreReceived
 * and LineChanged; the consumer calls Async_GetByte, Async_Count and Async_TakeLineChange, which
 * first settle device changes. The two sides meet in the ring and in running counts of bytes put
 * and changes seen. Async_Init comes first, then Async_Open, and a driver must keep its address,
 * since callbacks and the exit hook's list refer to it.
 */
#include "monitor/serial/async.h"

#include <sys/stat.h>

#include <cctype>
#include <vector>

#include "platform/clock.h"
#include "platform/cp437.h"
#include "platform/exit_hooks.h"
#include "platform/wait.h"

namespace mon {
namespace {

struct BaudEntry {
  uint16_t baud;
  uint16_t divisor;
};

// Searched in this order; the divisor is the UART's latch value at 1.8432 MHz.
constexpr BaudEntry kBaudTable[] = {{50, 2304}, {75, 1536}, {110, 1047}, {134, 857}, {150, 768},
                                    {300, 384}, {600, 192}, {1200, 96},  {1800, 64}, {2000, 58},
                                    {2400, 48}, {3600, 32}, {4800, 24},  {7200, 16}, {9600, 12},
                                    {19200, 6}, {38400, 3}, {57600, 2}};

// A rate that is not in the table takes the last entry: 14400 gets divisor 2. The host line is set
// from the divisor, so it then runs at 57600 although the driver's baud field keeps 14400.
const BaudEntry& BaudEntryFor(uint16_t baud) {
  for (const auto& e : kBaudTable)
    if (e.baud == baud) return e;
  return kBaudTable[std::size(kBaudTable) - 1];
}

uint16_t BaudOfDivisor(uint16_t divisor) {
  for (const auto& e : kBaudTable)
    if (e.divisor == divisor) return e.baud;
  return 57600;
}

char ParityOfLineControl(uint8_t lineControl) {
  switch (lineControl & 0x38) {
    case 0x18: return 'E';
    case 0x08: return 'O';
    case 0x28: return 'M';
    case 0x38: return 'S';
    default: return 'N';
  }
}

// The host line is programmed from the driver's UART values, as the UART would be.
host::SerialSettings HostSettings(const AsyncDriver& d) {
  host::SerialSettings s;
  s.baud = BaudOfDivisor(d.divisor);
  s.parity = ParityOfLineControl(d.lineControl);
  s.dataBits = (d.lineControl & 0x03) + 5;
  s.stopBits = (d.lineControl & 0x04) ? 2 : 1;
  return s;
}

void StoreLine(AsyncDriver& d, uint16_t baud, char parity, int dataBits, int stopBits) {
  d.baud = baud;
  d.parity = parity;
  d.dataBits = dataBits;
  d.stopBits = stopBits;
  d.divisor = Async_Divisor(baud);
  d.lineControl = Async_LineControl(parity, dataBits, stopBits);
}

bool DeviceExists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

void StoreReceived(AsyncDriver& d, const uint8_t* data, size_t size) {
  uint64_t put = 0;
  // Dropped bytes are not counted, which keeps bytesPut comparable with bytesTaken.
  for (size_t i = 0; i < size; ++i) put += RxRingPut(d.ring, data[i]) ? 1 : 0;
  d.bytesPut += put;
  d.lastByteMillis = host::MonotonicMillis();
  // With wakeAt at 10 and 4 bytes in the ring, 6 are missing and no waiter is woken from here; at
  // 10 the waiters are.
  const int missing = d.wakeAt.load() - d.ring.count.load();
  d.line.quietBytes = missing > 0 ? missing : 0;
  if (missing <= 0) host::WakeWaiters();
}

// From the reader, while it holds the line: the device went away or came back.
void LineChanged(AsyncDriver& d) {
  // Stored before the change count rises: the consumer reads the count first and the position
  // second, so once it sees a change it also sees a position at least that recent.
  d.bytesPutAtChange = d.bytesPut.load();
  ++d.lineChanges;
  host::WakeWaiters();
}

bool TakeFromRing(AsyncDriver& d, uint8_t& byte) {
  if (!RxRingGet(d.ring, byte)) return false;
  ++d.bytesTaken;
  return true;
}

// The consumer's side of a change: the bytes that came before it leave the ring.
void SettleLineChange(AsyncDriver& d) {
  const int changes = d.lineChanges.load();
  if (changes == d.lineChangesSeen) return;
  const uint64_t cut = d.bytesPutAtChange.load();
  uint8_t discard;
  // With 100 bytes put and 60 taken at the change, 40 are dropped and later bytes stay. An empty
  // ring ends the loop as well.
  while (d.bytesTaken < cut && TakeFromRing(d, discard)) {
  }
  d.collectorStale = true;
  d.lineChangesSeen = changes;
}

// Only while no reader runs.
void EmptyRing(AsyncDriver& d) {
  RxRingClear(d.ring);
  d.bytesPut = 0;
  d.bytesPutAtChange = 0;
  d.bytesTaken = 0;
  d.lineChangesSeen = d.lineChanges.load();
}

}  // namespace

bool RxRingPut(RxRing& ring, uint8_t byte) {
  uint16_t head = ring.head.load(std::memory_order_relaxed);
  // One slot stays free so that equal indices can only mean empty; the ring therefore holds at
  // most kRxRingSize - 1 bytes.
  uint16_t next = static_cast<uint16_t>((head + 1) % kRxRingSize);
  if (next == ring.tail.load(std::memory_order_acquire)) return false;  // full: newest dropped
  ring.data[head] = byte;
  // Published after the byte is written, so a consumer that sees the new head also sees the data.
  // The count follows and may lag for a moment, which is why full and empty are judged by the
  // indices.
  ring.head.store(next, std::memory_order_release);
  ring.count.fetch_add(1, std::memory_order_acq_rel);
  return true;
}

bool RxRingGet(RxRing& ring, uint8_t& byte) {
  uint16_t tail = ring.tail.load(std::memory_order_relaxed);
  if (tail == ring.head.load(std::memory_order_acquire)) return false;
  byte = ring.data[tail];
  ring.tail.store(static_cast<uint16_t>((tail + 1) % kRxRingSize), std::memory_order_release);
  ring.count.fetch_sub(1, std::memory_order_acq_rel);
  return true;
}

void RxRingClear(RxRing& ring) {
  ring.head = 0;
  ring.tail = 0;
  ring.count = 0;
}

namespace {

// The drivers with an open port, for the exit hook: one per process closes them all.
std::vector<AsyncDriver*>& OpenDrivers() {
  static std::vector<AsyncDriver*> drivers;
  return drivers;
}

void CloseOpenDrivers() {
  // Closing a driver takes it off the list.
  const std::vector<AsyncDriver*> open = OpenDrivers();
  for (AsyncDriver* d : open) Async_Close(*d);
}

void ListOpenDriver(AsyncDriver& d) {
  static bool hookAdded = false;
  if (!hookAdded) {
    hookAdded = true;
    host::AddExitHook([] {
      hookAdded = false;  // hooks run once; the next open adds it again
      CloseOpenDrivers();
    });
  }
  // Kept as a raw pointer; Async_Close, which the destructor also runs, takes it off the list
  // before the driver is gone.
  OpenDrivers().push_back(&d);
}

void UnlistOpenDriver(AsyncDriver& d) { std::erase(OpenDrivers(), &d); }

}  // namespace

AsyncDriver::~AsyncDriver() { Async_Close(*this); }

uint16_t Async_Divisor(uint16_t baud) { return BaudEntryFor(baud).divisor; }

uint8_t Async_LineControl(char parity, int dataBits, int stopBits) {
  uint8_t value = 0;
  switch (std::toupper(static_cast<unsigned char>(parity))) {
    case 'E': value = 0x18; break;
    case 'O': value = 0x08; break;
    case 'M': value = 0x28; break;
    case 'S': value = 0x38; break;
    default: value = 0x00; break;
  }
  value |= (dataBits >= 5 && dataBits <= 8) ? dataBits - 5 : 3;
  if (stopBits == 2) value |= 0x04;
  return value;
}

void Async_Init(AsyncDriver& d) {
  // The reader has to stop before the ring is emptied and the line's callback is replaced.
  Async_Close(d);
  d.port = 0;
  d.device.clear();
  d.baud = 0;
  d.parity = 'N';
  d.dataBits = 8;
  d.stopBits = 1;
  d.divisor = 0;
  d.lineControl = 0;
  d.lastError.clear();
  d.lastByteMillis = -1;
  d.line.reopenIntervalMs = host::kSerialReopenIntervalMs;
  // A device gone or back wakes the main loop, which notes it at once.
  d.line.connectionChanged = [&d] { LineChanged(d); };
  EmptyRing(d);
  d.collectorStale = false;
}

bool Async_Open(AsyncDriver& d, int port, uint16_t baud, char parity, int dataBits, int stopBits) {
  // HostSettings reads the stored values, so they are set before the line opens; they stay set if
  // the open fails.
  StoreLine(d, baud, parity, dataBits, stopBits);
  Async_Close(d);
  // A port that the machine does not have is COM1, as with a BIOS that lists only COM1.
  if (port < 1 || port > 4 || (port != 1 && !DeviceExists(host::ComDevicePath(port)))) port = 1;
  std::string device = host::ComDevicePath(port);
  EmptyRing(d);  // the reader is parked: nothing comes meanwhile
  // Makes the next Async_TakeLineChange return true, so opening a port looks like a device change
  // to the consumer.
  d.collectorStale = true;
  if (!d.line.Open(device, HostSettings(d),
                   [&d](const uint8_t* data, size_t size) { StoreReceived(d, data, size); })) {
    d.port = 0;
    d.device.clear();
    d.lastError = d.line.errorText;
    return false;
  }
  ListOpenDriver(d);
  d.port = port;
  d.device = device;
  d.lastError.clear();
  d.open = true;
  return true;
}

void Async_Close(AsyncDriver& d) {
  // A second call does nothing, for instance when the destructor follows the exit hook. Bytes
  // already in the ring stay readable until the next init or open.
  if (!d.open) return;
  d.line.Close();
  d.open = false;
  UnlistOpenDriver(d);
}

void Async_SetLine(AsyncDriver& d, uint16_t baud, char parity, int dataBits, int stopBits) {
  StoreLine(d, baud, parity, dataBits, stopBits);
  if (d.open) d.line.Configure(HostSettings(d));
}

bool Async_GetByte(AsyncDriver& d, uint8_t& byte) {
  SettleLineChange(d);
  return TakeFromRing(d, byte);
}

int Async_Count(AsyncDriver& d) {
  SettleLineChange(d);
  return d.ring.count.load(std::memory_order_acquire);
}

bool Async_TakeLineChange(AsyncDriver& d) {
  SettleLineChange(d);
  const bool stale = d.collectorStale;
  // Reading clears the flag, so several changes between two calls are reported once. Async_GetByte
  // and Async_Count may settle a change earlier, but they leave the flag for this call.
  d.collectorStale = false;
  return stale;
}

void Async_WakeAt(AsyncDriver& d, int count) {
  // The ring is full at kRxRingSize - 1 bytes, so a higher threshold could not be reached and
  // incoming data would wake no one.
  d.wakeAt = count < 1 ? 1 : (count >= kRxRingSize ? kRxRingSize - 1 : count);
}

int64_t Async_LastByteMillis(const AsyncDriver& d) { return d.lastByteMillis.load(); }

void Async_CheckOwner(AsyncDriver& d) {
  if (d.open) d.line.CheckOwner();
}

std::string Async_LineNoticeText(const AsyncDriver& d) {
  return host::Utf8ToCp437(host::SerialErrorText(host::SerialError::OtherDevice, 0, d.device));
}

std::string Async_OwnerLossText(const AsyncDriver& d) {
  return host::Utf8ToCp437(host::SerialErrorText(host::SerialError::InUse, 0, d.device)) +
         "; let go";
}

std::string Async_LineNotice(AsyncDriver& d) {
  if (!d.open) return "";
  const int finds = d.line.otherDeviceFinds;
  const int losses = d.line.ownerLosses;
  std::string notice;
  if (finds != d.otherDeviceNoticed) notice = Async_LineNoticeText(d);
  // A loss overrides a find noted in the same call; both counts are then marked as noticed, so the
  // find's text is not given later.
  if (losses != d.ownerLossesNoticed) notice = Async_OwnerLossText(d);
  d.otherDeviceNoticed = finds;
  d.ownerLossesNoticed = losses;
  return notice;
}

std::string Async_LastError(const AsyncDriver& d) { return d.lastError; }

}  // namespace mon
