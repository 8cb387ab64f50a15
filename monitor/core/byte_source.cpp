/*
 * Supplies bytes from a serial port or from memory behind one interface: a default block read
 * built on GetByte, plain forwards to the driver's Async_ calls, and a stream in memory. The
 * stream hands out data from pos onward, halts at the next line change not yet told, and goes on
 * once TakeLineChange has reported it.
 */
#include "monitor/core/byte_source.h"

#include "monitor/serial/async.h"

#include <cstring>

namespace mon {

int ByteSource::GetBytes(uint8_t* out, int max) {
  int n = 0;
  while (n < max && GetByte(out[n])) ++n;
  return n;
}

bool SerialDriverSource::GetByte(uint8_t& byte) { return Async_GetByte(driver_, byte); }
int SerialDriverSource::Count() { return Async_Count(driver_); }
bool SerialDriverSource::Open(int port, uint16_t baud, char parity, int dataBits, int stopBits) {
  return Async_Open(driver_, port, baud, parity, dataBits, stopBits);
}
void SerialDriverSource::Close() { Async_Close(driver_); }
void SerialDriverSource::SetLine(uint16_t baud, char parity, int dataBits, int stopBits) {
  Async_SetLine(driver_, baud, parity, dataBits, stopBits);
}

void SerialDriverSource::WakeAt(int count) { Async_WakeAt(driver_, count); }
int64_t SerialDriverSource::LastByteMillis() { return Async_LastByteMillis(driver_); }
bool SerialDriverSource::TakeLineChange() { return Async_TakeLineChange(driver_); }
std::string SerialDriverSource::LineNotice() { return Async_LineNotice(driver_); }
void SerialDriverSource::CheckOwner() { Async_CheckOwner(driver_); }

void MemoryByteSource::Feed(std::span<const uint8_t> bytes) {
  data.insert(data.end(), bytes.begin(), bytes.end());
}

int MemoryByteSource::GetBytes(uint8_t* out, int max) {
  if (max <= 0) return 0;
  // With the data used up, a single byte through GetByte gives onEmpty its chance to feed more.
  if (pos >= data.size()) return GetByte(out[0]) ? 1 : 0;
  // A block never crosses a line change: with 10 bytes and a change at 4, a read of 8 from pos 0
  // takes 4, and the next takes 0 until the change is told.
  const size_t upTo = std::min(data.size(), NextLineChange());
  if (pos >= upTo) return 0;
  const size_t n = std::min(static_cast<size_t>(max), upTo - pos);
  std::memcpy(out, data.data() + pos, n);
  pos += n;
  return static_cast<int>(n);
}

bool MemoryByteSource::Starved(uint8_t& byte) {
  if (!onEmpty) return false;
  onEmpty(*this);
  // onEmpty may have fed nothing.
  if (pos >= data.size()) return false;
  byte = data[pos++];
  return true;
}

bool MemoryByteSource::TakeLineChange() {
  if (pos < NextLineChange()) return false;
  ++lineChangesTold;
  return true;
}

bool MemoryByteSource::Open(int port, uint16_t baud, char parity, int dataBits, int stopBits) {
  calls.push_back({CallKind::Open, port, baud, parity, dataBits, stopBits});
  openPort = openResult ? port : 0;
  return openResult;
}

void MemoryByteSource::Close() {
  calls.push_back({CallKind::Close});
  openPort = 0;
}

void MemoryByteSource::SetLine(uint16_t baud, char parity, int dataBits, int stopBits) {
  calls.push_back({CallKind::SetLine, 0, baud, parity, dataBits, stopBits});
}

}  // namespace mon
