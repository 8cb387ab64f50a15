/*
 * Converts between bytes and line time and keeps a running due time that sends and silences push
 * forward. StartPacer fixes the origin, and MillisUntilDue compares the due time with the clock's
 * distance from it, so a late send shortens later waits instead of shifting the timeline.
 */
#include "tools/vkrsim/pacing.h"

#include <cmath>

namespace vkrsim {

double ByteRate(int baud, int bitsPerByte) { return static_cast<double>(baud) / bitsPerByte; }

double LineSeconds(uint64_t bytes, double byteRate) {
  return static_cast<double>(bytes) / byteRate;
}

uint64_t BytesDue(double seconds, double byteRate) {
  if (seconds <= 0) return 0;
  // A hair of slack so that exact products are not lost to rounding.
  return static_cast<uint64_t>(std::floor(seconds * byteRate + 1e-9));
}

void StartPacer(Pacer& pacer, double byteRate, bool fast) {
  pacer.byteRate = byteRate;
  pacer.fast = fast;
  pacer.dueSeconds = 0;
  pacer.start = std::chrono::steady_clock::now();
}

void PaceBytes(Pacer& pacer, uint64_t bytes) {
  pacer.dueSeconds += LineSeconds(bytes, pacer.byteRate);
}

void PaceSilence(Pacer& pacer, double seconds) { pacer.dueSeconds += seconds; }

int MillisUntilDue(const Pacer& pacer, std::chrono::steady_clock::time_point now) {
  if (pacer.fast) return 0;
  double elapsed = std::chrono::duration<double>(now - pacer.start).count();
  double wait = pacer.dueSeconds - elapsed;
  // Rounded up so that a sleep of this length does not end early: 0.0183 s gives 19 ms.
  return wait <= 0 ? 0 : static_cast<int>(std::ceil(wait * 1000));
}

}  // namespace vkrsim
