#pragma once
#include <cstdint>
#include <string>

#include "monitor/core/byte_source.h"

// A byte source that counts the bytes taken from another: the position in the line's
// stream, which the line-quality count measures reports against.
namespace mon {

class CountingByteSource final : public ByteSource {
 public:
  explicit CountingByteSource(ByteSource& inner) : inner_(inner) {}
  bool GetByte(uint8_t& byte) override;
  int GetBytes(uint8_t* out, int max) override;
  int Count() override { return inner_.Count(); }
  bool Open(int port, uint16_t baud, char parity, int dataBits, int stopBits) override {
    return inner_.Open(port, baud, parity, dataBits, stopBits);
  }
  void Close() override { inner_.Close(); }
  void SetLine(uint16_t baud, char parity, int dataBits, int stopBits) override {
    inner_.SetLine(baud, parity, dataBits, stopBits);
  }
  void WakeAt(int count) override { inner_.WakeAt(count); }
  int64_t LastByteMillis() override { return inner_.LastByteMillis(); }
  bool TakeLineChange() override { return inner_.TakeLineChange(); }
  void CheckOwner() override { inner_.CheckOwner(); }
  std::string LineNotice() override { return inner_.LineNotice(); }

  int64_t Taken() const { return taken_; }

 private:
  ByteSource& inner_;
  int64_t taken_ = 0;
};

}  // namespace mon
