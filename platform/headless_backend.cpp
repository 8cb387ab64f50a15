/*
 * Display and input backends that do nothing: frames are dropped, and each input query answers at
 * once that nothing is there.
 */
#include "platform/headless_backend.h"

namespace host {
namespace {

class MemoryOnlyDisplay final : public DisplayAdapter {
 public:
  void Present(const Screen&) override {}
};

class NoInput final : public InputSource {
 public:
  bool KeyWaiting() override { return false; }
  uint16_t ReadKey() override { return 0; }
  bool NextMouse(MouseState&) override { return false; }
  bool Pending() const override { return false; }
  bool MoreMayCome() const override { return false; }
};

}  // namespace

// Built on the first call and shared by later ones; the caller must not delete it.
DisplayAdapter& HeadlessDisplay() {
  static MemoryOnlyDisplay display;
  return display;
}

InputSource& HeadlessInput() {
  static NoInput input;
  return input;
}

}  // namespace host
