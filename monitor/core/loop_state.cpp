/*
 * Owns the single MainLoop record; a reset assigns default values in place.
 */
#include "monitor/core/loop_state.h"

namespace mon {

MainLoop& TheMainLoop() {
  static MainLoop loop;
  return loop;
}

void ResetMainLoop() { TheMainLoop() = MainLoop{}; }

}  // namespace mon
