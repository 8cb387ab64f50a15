// CP437 and UTF-8 both ways: every CP437 text survives the trip to UTF-8 and back, and
// any bytes taken as UTF-8 decode in steps that always move on.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/cp437.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  if (host::Utf8ToCp437(host::Cp437ToUtf8(in)) != in) __builtin_trap();

  std::string_view rest = in;
  while (!rest.empty()) {
    host::Utf8Step step = host::DecodeUtf8(rest);
    if (step.status == host::Utf8Step::Incomplete) break;
    if (step.length == 0 || step.length > rest.size()) __builtin_trap();
    if (step.status == host::Utf8Step::Ok) {
      std::string again;
      host::AppendUtf8(again, step.cp);
      if (again != rest.substr(0, step.length)) __builtin_trap();  // only shortest forms pass
    }
    rest.remove_prefix(step.length);
  }
  // Every character becomes one byte or the replacement, never more.
  if (host::Utf8ToCp437(in).size() > size) __builtin_trap();
  return 0;
}
