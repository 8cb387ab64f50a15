#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>

#include "platform/keys.h"

// The toolkit's own key queue, read ahead from the terminal so that a busy program still
// notices F10 or ESC without losing keys.
namespace tk {

constexpr std::size_t kKeyQueueSize = 15;
constexpr uint16_t kLinkDialogKey = 20;  // pseudo key of the link dialog

struct InputEvents {
  std::deque<uint16_t> KeyQueue;  // oldest first, at most kKeyQueueSize
  // Set once F10 or Ctrl-C has been seen; cleared only by a user of the toolkit that takes
  // the F10 as ESC.
  bool QuitFlag = false;
};

InputEvents& TheInput();
void ResetInput();

// Moves every key waiting at the terminal into KeyQueue; a full queue's last key is replaced.
void PollKeys();
// Polls, turns queued Ctrl-C into F10, sets QuitFlag on a queued F10; returns QuitFlag.
bool QuitRequested();
// Polls; true when a Ctrl-C, F10 or ESC waits in KeyQueue (nothing is removed).
bool AbortPending();
// Polls; the oldest queued key (removed), or 0 when none.
uint16_t NextKey();
// Puts a key in front of the queue (a full queue drops its last key).
void PushKey(uint16_t key);

}  // namespace tk
