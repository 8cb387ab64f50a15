/*
 * Runs the listeners one after another, so Publish returns after the last.
 */
#include "monitor/core/receiver_events.h"

namespace mon {

void Publish(const ReceiverListeners& listeners, const ReceiverEvent& event) {
  for (const ReceiverListener& listener : listeners) listener(event);
}

}  // namespace mon
