#pragma once
#include <cstdint>

#include "platform/screen.h"

// The seam between the program and whatever shows its screen and gives it input: a display
// adapter and an input source. The terminal module owns one of each; the tty backend, the
// headless backend and the tests' scripted input are the implementations.
namespace host {

enum MouseButton : uint8_t { kMouseLeft = 1, kMouseRight = 2, kMouseMiddle = 4 };

// As a DOS mouse driver reports it: pixels, 8 x 8 per cell, (0,0) is the top-left pixel.
struct MouseState {
  uint8_t buttons = 0;
  int x = 0;
  int y = 0;
  bool operator==(const MouseState&) const = default;
};

// Where the emulated screen is shown.
class DisplayAdapter {
 public:
  virtual ~DisplayAdapter() = default;
  // Draws what changed since the last call.
  virtual void Present(const Screen& screen) = 0;
  // The next Present draws everything.
  virtual void ForgetFrame() {}
  virtual void Bell() {}
  // Gives the device back as it was found.
  virtual void Stop() {}
  // True while the display covers the terminal that stderr may lead to: messages for
  // stderr wait until Stop.
  virtual bool HoldsTerminal() const { return false; }
};

// Where keys and mouse reports come from. Nothing here blocks.
class InputSource {
 public:
  virtual ~InputSource() = default;
  // The descriptor WaitForInput polls for this input, or -1.
  virtual int Fd() const { return -1; }
  // Takes in what arrived; true when something new came.
  virtual bool Pump() { return false; }
  // Milliseconds until a held lone ESC counts as the Esc key, or -1.
  virtual int TimerMillis() const { return -1; }
  virtual bool KeyWaiting() = 0;
  // The next key; only called when KeyWaiting.
  virtual uint16_t ReadKey() = 0;
  // The next mouse report, when there is one.
  virtual bool NextMouse(MouseState& state) = 0;
  // Keys or mouse reports wait to be read.
  virtual bool Pending() const = 0;
  // False when no input can ever arrive (nothing waits and nothing is connected).
  virtual bool MoreMayCome() const = 0;
  // Forgets everything that waits.
  virtual void Clear() {}
};

}  // namespace host
