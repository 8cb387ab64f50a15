#pragma once
#include <cstdint>

// Lets one event through per interval (the thinned --json lines): on a fixed grid from the
// first, so that the lines do not drift later by a report's period each time.
namespace mon {

class IntervalGate {
 public:
  // Whether an event at this time (monotonic milliseconds) passes; an interval of 0 or
  // less lets every event through.
  bool Pass(int64_t nowMillis, int64_t intervalMillis);

 private:
  bool started_ = false;
  int64_t next_ = 0;
};

}  // namespace mon
