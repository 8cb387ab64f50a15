// Option words and number pictures come from the command line and from files the user
// edits: the matcher and the formatter must take any bytes.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_files.h"
#include "toolkit/string_helpers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  size_t split = in.find('\n');
  // Without a line end the name stays empty and the whole input serves as the text.
  std::string_view name = split == std::string_view::npos ? std::string_view()
                                                          : in.substr(0, split);
  std::string_view text = split == std::string_view::npos ? in : in.substr(split + 1);

  tk::ResetOptions();
  if (tk::MatchOption(tk::UpperStr(name), tk::UpperStr(text))) {
    if (tk::OptionText().size() > text.size()) __builtin_trap();
    // A nonzero integer must lie within a half of the real: 3 beside 2.5 passes, 3 beside 2.4
    // traps. An integer of 0 is let through whatever the real is.
    if (tk::OptionInt() != 0 && std::fabs(tk::OptionInt() - tk::OptionReal()) > 0.5)
      __builtin_trap();
  }

  double value = 0;
  // These bytes overlap the name and text, so the double can be any bit pattern, NaN and
  // infinities included; an input too short to fill it leaves 0.
  if (size >= sizeof value) std::memcpy(&value, data, sizeof value);
  std::string picture = tk::FormatPicture(value, text);
  if (picture.size() > 19) __builtin_trap();

  host::WildcardMatch(name, text);
  host::SplitPath(text);
  // Either name may be empty, and both may be equal, so the alias assignment also meets
  // duplicates.
  std::vector<std::string> names = {std::string(name), std::string(text)};
  std::sort(names.begin(), names.end());
  for (const std::string& dos : host::AssignDosNames(names)) {
    if (!host::IsValid83(dos)) __builtin_trap();
  }
  return 0;
}
