/*
 * Turns receiver events into short screen texts: timeouts and line notices go to the current line,
 * resyncs to a fixed place in debug mode. The subscription passes each event on with the session
 * it came from.
 */
#include "monitor/screens/receiver_display.h"

#include <string>

#include "monitor/core/core_session.h"
#include "monitor/core/device_kinds.h"
#include "monitor/core/receiver.h"
#include "monitor/core/settings.h"
#include "monitor/core/tag_table.h"
#include "platform/screen.h"

namespace mon {
namespace {

constexpr int kResyncColumn = 68;

// The carriage return makes a new text overwrite the last one on the same line.
void ShowAtCursor(const std::string& text) {
  host::Screen& scr = host::ActiveScreen();
  scr.Write("\r");
  scr.Write(text);
}

// The debug line of a page with its rows at the top stands on row 2.
void ShowResync(const CoreSession& session, const ReceiverEvent& event) {
  if (!session.settings.debugMode) return;
  const LinkProfile& profile = Profile(session.tags, event.profile);
  // Row 2 needs both a locked profile and a kind with top rows; lockedProfile 0 counts as none and
  // leaves the line on row 25.
  const bool top = session.tags.lockedProfile != 0 &&
                   DeviceKindRowOf(DeviceKindOf(profile.reportWords)).topRows;
  host::Screen& scr = host::ActiveScreen();
  scr.GotoXY(kResyncColumn, top ? 2 : 25);
  // Three resyncs at 9600 baud read " 3rs@9600".
  scr.Write(" " + std::to_string(event.count) + "rs@" + std::to_string(profile.baud));
}

}  // namespace

void ShowReceiverEvent(const CoreSession& session, const ReceiverEvent& event) {
  switch (event.kind) {
    case ReceiverEventKind::Timeout:
      ShowAtCursor(event.port == 1 ? ">>>Timeout<<<" : "<<<Timeout>>>");
      break;
    case ReceiverEventKind::LineNotice: ShowAtCursor(event.text); break;
    case ReceiverEventKind::Resync: ShowResync(session, event); break;
    default: break;
  }
}

// The handler keeps a reference, so the session must outlive its receiver's subscription.
void SubscribeReceiverDisplay(CoreSession& session) {
  SubscribeToReceiver(session.receiver, [&session](const ReceiverEvent& event) {
    ShowReceiverEvent(session, event);
  });
}

}  // namespace mon
