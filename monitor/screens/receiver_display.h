#pragma once
#include "monitor/core/receiver_events.h"

// What the screen shows of the receiver's events: the waiting screen tells a timeout and
// a line notice at the cursor, the debug line the resyncs.
namespace mon {

// Draws one event on the active screen (nothing for the events the screen does not show).
void ShowReceiverEvent(const ReceiverEvent& event);
// ShowReceiverEvent hears the receiver from now on.
void SubscribeReceiverDisplay();

}  // namespace mon
