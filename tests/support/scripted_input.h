#pragma once
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <string>
#include <variant>

#include "platform/terminal.h"

// The tests' input source: keys and mouse states played back in the order scripted. A mouse
// state becomes current when it is at the front of the script and the mouse is read; keys
// behind it wait until then.
//
//   hosttest::ResetHeadless();            // the script is the input from now on, empty
//   hosttest::ScriptKeys({keys::kF1});
//   hosttest::ScriptClick(10, 5);         // press and release at a screen cell
namespace hosttest {

using ScriptItem = std::variant<uint16_t, host::MouseState>;

class ScriptedInput final : public host::InputSource {
 public:
  bool KeyWaiting() override {
    return !script.empty() && std::holds_alternative<uint16_t>(script.front());
  }
  uint16_t ReadKey() override {
    uint16_t key = std::get<uint16_t>(script.front());
    script.pop_front();
    return key;
  }
  bool NextMouse(host::MouseState& state) override {
    if (script.empty() || !std::holds_alternative<host::MouseState>(script.front())) return false;
    state = std::get<host::MouseState>(script.front());
    script.pop_front();
    return true;
  }
  bool Pending() const override { return !script.empty(); }
  bool MoreMayCome() const override { return !script.empty(); }
  void Clear() override { script.clear(); }

  std::deque<ScriptItem> script;
};

// The script, made the terminal's input: scripting a test's input puts it in.
inline ScriptedInput& Script() {
  static ScriptedInput input;
  host::UseInputSource(input);
  return input;
}

inline void ScriptKeys(std::initializer_list<uint16_t> keys) {
  for (uint16_t key : keys) Script().script.emplace_back(key);
}

// One key per byte.
inline void ScriptText(const std::string& cp437) {
  for (char c : cp437) Script().script.emplace_back(static_cast<uint16_t>(static_cast<uint8_t>(c)));
}

inline void ScriptMouse(host::MouseState state) { Script().script.emplace_back(state); }

// Press then release at the cell (screen coordinates, from 1).
inline void ScriptClick(int col, int row) {
  int x = (col - 1) * 8, y = (row - 1) * 8;
  ScriptMouse({host::kMouseLeft, x, y});
  ScriptMouse({0, x, y});
}

inline void ClearScript() { Script().Clear(); }
inline bool ScriptEmpty() { return Script().script.empty(); }

// The script becomes the terminal's input, empty, with no buttons held, nothing read yet
// and a fresh Present state.
inline void ResetHeadless() {
  Script();
  host::ResetTerminalInput();
}

}  // namespace hosttest
