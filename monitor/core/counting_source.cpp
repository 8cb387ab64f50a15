/*
 * Forwards reads to the inner source and adds to taken_ just the bytes it really delivered.
 */
#include "monitor/core/counting_source.h"

namespace mon {

bool CountingByteSource::GetByte(uint8_t& byte) {
  if (!inner_.GetByte(byte)) return false;
  ++taken_;
  return true;
}

int CountingByteSource::GetBytes(uint8_t* out, int max) {
  const int n = inner_.GetBytes(out, max);
  if (n > 0) taken_ += n;
  return n;
}

}  // namespace mon
