#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <string>
#include <vector>

// Where the receiver takes its bytes from and how it drives the port: the serial driver in
// the program, an in-memory stream in tests, benchmarks and the fuzzer.
namespace mon {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // The oldest waiting byte; false when none waits.
  virtual bool GetByte(uint8_t& byte) = 0;
  // Up to max of the oldest waiting bytes; how many were taken (0 when none waits).
  virtual int GetBytes(uint8_t* out, int max);
  // The number of waiting bytes.
  virtual int Count() = 0;
  virtual bool Open(int port, uint16_t baud, char parity, int dataBits, int stopBits) = 0;
  virtual void Close() = 0;
  virtual void SetLine(uint16_t baud, char parity, int dataBits, int stopBits) = 0;
  // A wait for bytes should end only once `count` bytes wait (1: at every byte).
  virtual void WakeAt(int count) { (void)count; }
  // The monotonic milliseconds when the newest byte arrived, which may be well before it is
  // taken; -1 when not known.
  virtual int64_t LastByteMillis() { return -1; }
  // True once after each change of the connection (device gone, back, another port):
  // nothing taken before it belongs with what comes after.
  virtual bool TakeLineChange() { return false; }
  // The device counts as switched on: check the line again for a process that took it.
  virtual void CheckOwner() {}
  // A line for the screen about the port (another device has its name), once; "" otherwise.
  virtual std::string LineNotice() { return {}; }
};

// The Async_ operations of the serial driver.
struct AsyncDriver;
class SerialDriverSource final : public ByteSource {
 public:
  explicit SerialDriverSource(AsyncDriver& driver) : driver_(driver) {}
  bool GetByte(uint8_t& byte) override;
  int Count() override;
  bool Open(int port, uint16_t baud, char parity, int dataBits, int stopBits) override;
  void Close() override;
  void SetLine(uint16_t baud, char parity, int dataBits, int stopBits) override;
  void WakeAt(int count) override;
  int64_t LastByteMillis() override;
  bool TakeLineChange() override;
  std::string LineNotice() override;
  void CheckOwner() override;

 private:
  AsyncDriver& driver_;
};

// A byte stream held in memory, with a record of the port operations.
class MemoryByteSource final : public ByteSource {
 public:
  enum class CallKind { Open, Close, SetLine };
  struct Call {
    CallKind kind;
    int port = 0;  // Open only
    uint16_t baud = 0;
    char parity = 0;
    int dataBits = 0;
    int stopBits = 0;
    bool operator==(const Call&) const = default;
  };

  std::vector<uint8_t> data;
  size_t pos = 0;                                  // next byte to hand out
  int countCap = std::numeric_limits<int>::max();  // most bytes Count() admits to
  bool openResult = true;
  int openPort = 0;  // 0 while closed
  std::vector<Call> calls;
  // Runs when a byte is asked for and none is left (a test may feed more here).
  std::function<void(MemoryByteSource&)> onEmpty;
  int64_t lastByteMillis = -1;  // what LastByteMillis tells
  // Positions in data where the connection changes, in order; a read stops at each.
  std::vector<size_t> lineChangesAt;
  size_t lineChangesTold = 0;
  int ownerChecks = 0;  // CheckOwner calls

  void Feed(std::span<const uint8_t> bytes);

  bool GetByte(uint8_t& byte) override {
    if (pos < data.size()) {
      if (pos >= NextLineChange()) return false;  // the change is told first
      byte = data[pos++];
      return true;
    }
    return Starved(byte);
  }
  int GetBytes(uint8_t* out, int max) override;
  int Count() override { return std::min(static_cast<int>(data.size() - pos), countCap); }
  int64_t LastByteMillis() override { return lastByteMillis; }
  bool TakeLineChange() override;
  void CheckOwner() override { ++ownerChecks; }
  bool Open(int port, uint16_t baud, char parity, int dataBits, int stopBits) override;
  void Close() override;
  void SetLine(uint16_t baud, char parity, int dataBits, int stopBits) override;

 private:
  bool Starved(uint8_t& byte);
  // Where the next change not yet told stands; the end of all when none does.
  size_t NextLineChange() const {
    return lineChangesTold < lineChangesAt.size() ? lineChangesAt[lineChangesTold]
                                                  : std::numeric_limits<size_t>::max();
  }
};

}  // namespace mon
