// Profile files are written by hand: the reader must take any bytes, and what it accepts
// must be a table the receiver and the pages can walk, and write back as a file that reads
// to the same table.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "monitor/core/profile_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  mon::LinkProfile profile;
  mon::ProfileFileError error;
  if (!mon::ParseProfileText(text, "FUZZ.PRF", profile, error)) {
    if (error.file != "FUZZ.PRF" || error.line < 0 || error.english.empty() || error.german.empty())
      __builtin_trap();
    return 0;
  }
  const size_t slots = static_cast<size_t>(profile.reportWords) + 2;
  if (profile.table.size() != slots || profile.tagCount != profile.reportWords) __builtin_trap();
  for (const mon::TagRecord& slot : profile.table) {
    if (slot.name.size() > mon::kMaxTagName || slot.picture.size() > mon::kMaxPicture)
      __builtin_trap();
    if (slot.row > 25 || slot.column > 80 || (slot.row > 0 && slot.column == 0)) __builtin_trap();
    if (slot.divisor == 0) __builtin_trap();
  }
  for (const mon::PageLine& line : profile.pageLines) {
    if (line.row < 1 || line.row > 25 || line.column < 1 || line.column + line.text.size() > 81)
      __builtin_trap();
  }
  mon::LinkProfile back;
  if (!mon::ParseProfileText(mon::ProfileFileText(profile), "BACK.PRF", back, error))
    __builtin_trap();
  if (back.table.size() != profile.table.size() || back.pageLines != profile.pageLines)
    __builtin_trap();
  for (size_t i = 0; i < back.table.size(); ++i) {
    const mon::TagRecord& a = profile.table[i];
    const mon::TagRecord& b = back.table[i];
    if (a.name != b.name || a.picture != b.picture || a.divisor != b.divisor ||
        a.offset != b.offset || a.encoding != b.encoding || a.row != b.row || a.column != b.column)
      __builtin_trap();
  }
  return 0;
}
