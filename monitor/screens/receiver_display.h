#pragma once
#include "monitor/core/receiver_events.h"

// What the screen shows of the receiver's events: the waiting screen tells a timeout and
// a line notice at the cursor, the debug line the resyncs.
namespace mon {

struct CoreSession;

// Draws one event of the session's receiver on the active screen (nothing for the events
// the screen does not show).
void ShowReceiverEvent(const CoreSession& session, const ReceiverEvent& event);
// ShowReceiverEvent hears the session's receiver from now on.
void SubscribeReceiverDisplay(CoreSession& session);

}  // namespace mon
