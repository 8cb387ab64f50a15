#pragma once
#include <chrono>
#include <cstdint>

// Line timing: a byte on a 9600 baud line with start, 8 data, parity and stop bit takes
// 11 bit times, so the line carries about 873 bytes a second.
namespace vkrsim {

constexpr int kLineBaud = 9600;
constexpr int kBitsPerByte = 11;

double ByteRate(int baud = kLineBaud, int bitsPerByte = kBitsPerByte);
// Line time that bytes take at the rate.
double LineSeconds(uint64_t bytes, double byteRate);
// Whole bytes the line has carried after the time.
uint64_t BytesDue(double seconds, double byteRate);

// Keeps the output on the line's timeline: the next byte is due when all bytes and
// silences before it have passed.
struct Pacer {
  double byteRate = 0;
  bool fast = false;      // no waiting for the line
  double dueSeconds = 0;  // line time at which the next byte may go
  std::chrono::steady_clock::time_point start{};
};

void StartPacer(Pacer& pacer, double byteRate, bool fast);
void PaceBytes(Pacer& pacer, uint64_t bytes);
void PaceSilence(Pacer& pacer, double seconds);
// Milliseconds until the next byte is due (0 when it is due now or the pacer is fast).
int MillisUntilDue(const Pacer& pacer, std::chrono::steady_clock::time_point now);

}  // namespace vkrsim
