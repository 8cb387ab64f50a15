#include "monitor/app/interval_gate.h"

namespace mon {

bool IntervalGate::Pass(int64_t nowMillis, int64_t intervalMillis) {
  if (intervalMillis <= 0) return true;
  if (started_ && nowMillis < next_) return false;
  // After a silence longer than the interval the grid starts again from now.
  next_ = started_ && nowMillis < next_ + intervalMillis ? next_ + intervalMillis
                                                         : nowMillis + intervalMillis;
  started_ = true;
  return true;
}

}  // namespace mon
