#include "toolkit/input_events.h"

#include <algorithm>

#include "platform/exit_hooks.h"
#include "platform/keys.h"
#include "platform/terminal.h"

namespace tk {
namespace {

bool IsAbortKey(uint16_t key) {
  return key == keys::kCtrlC || key == keys::kF10 || key == keys::kEsc;
}

}  // namespace

InputEvents& TheInput() {
  static InputEvents state;
  return state;
}

void ResetInput() { TheInput() = InputEvents{}; }

void PollKeys() {
  auto& queue = TheInput().KeyQueue;
  while (host::KeyWaiting()) {
    const uint16_t key = host::ReadKey();
    if (key == 0) continue;
    if (queue.size() < kKeyQueueSize)
      queue.push_back(key);
    else
      queue.back() = key;  // a full queue keeps the newest key in its last place
  }
}

bool QuitRequested() {
  PollKeys();
  auto& in = TheInput();
  std::replace(in.KeyQueue.begin(), in.KeyQueue.end(), keys::kCtrlC, keys::kF10);
  if (std::find(in.KeyQueue.begin(), in.KeyQueue.end(), keys::kF10) != in.KeyQueue.end())
    in.QuitFlag = true;
  // SIGTERM and its kin end every wait as F10 does, so the program reaches its orderly end.
  if (host::TerminationRequested()) in.QuitFlag = true;
  return in.QuitFlag;
}

bool AbortPending() {
  PollKeys();
  const auto& queue = TheInput().KeyQueue;
  return std::any_of(queue.begin(), queue.end(), IsAbortKey);
}

uint16_t NextKey() {
  PollKeys();
  auto& queue = TheInput().KeyQueue;
  if (queue.empty()) return 0;
  const uint16_t key = queue.front();
  queue.pop_front();
  return key;
}

void PushKey(uint16_t key) {
  auto& queue = TheInput().KeyQueue;
  if (queue.size() >= kKeyQueueSize) queue.pop_back();
  queue.push_front(key);
}

}  // namespace tk
