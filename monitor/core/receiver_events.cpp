#include "monitor/core/receiver_events.h"

namespace mon {

ReceiverEvent EventOf(ReceiverEventKind kind) {
  ReceiverEvent event;
  event.kind = kind;
  return event;
}

void Publish(const ReceiverListeners& listeners, const ReceiverEvent& event) {
  for (const ReceiverListener& listener : listeners) listener(event);
}

}  // namespace mon
