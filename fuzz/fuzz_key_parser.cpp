// Terminal input: whatever bytes arrive, the parser consumes them (or holds only an
// unfinished sequence) and a flush always consumes everything.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/key_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  uint8_t held = data[0] & 7;
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  host::ParsedInput waiting = host::ParseInput(bytes, false, held);
  if (waiting.consumed > bytes.size()) std::abort();
  if (bytes.size() - waiting.consumed > 40) std::abort();  // held back only a short prefix
  host::ParsedInput flushed = host::ParseInput(bytes, true, held);
  if (flushed.consumed != bytes.size()) std::abort();
  for (const auto& e : flushed.events)
    if (e.isMouse && (e.mouse.x < 0 || e.mouse.y < 0)) std::abort();
  return 0;
}
