#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/terminal_adapters.h"

// Terminal input bytes to DOS key codes and mouse states. A pure function: the caller keeps
// the bytes that were not consumed and the mouse buttons held, and says when the lone-ESC
// timer has run out.
namespace host {

constexpr int kEscapeTimeoutMillis = 25;

struct InputEvent {
  bool isMouse = false;
  uint16_t key = 0;
  MouseState mouse;
  bool operator==(const InputEvent&) const = default;
};

struct ParsedInput {
  std::vector<InputEvent> events;
  size_t consumed = 0;  // bytes used; the rest is the start of a sequence still arriving
  uint8_t buttons = 0;  // mouse buttons held after these bytes
};

// `flush`: the ESC timer ran out, so an unfinished sequence is taken as typed keys.
ParsedInput ParseInput(std::string_view bytes, bool flush, uint8_t buttonsHeld = 0);

}  // namespace host
