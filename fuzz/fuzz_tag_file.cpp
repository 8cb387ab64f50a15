// Tag files come from the user's editor: any bytes, read through the DOS file services
// with the line and BAR rules, must leave a sound table and banner.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_drive.h"
#include "monitor/core/settings.h"
#include "monitor/core/tag_table.h"
#include "monitor/screens/banner_entries.h"
#include "monitor/screens/tag_file.h"

namespace {

void CheckLineRules(std::string_view line) {
  mon::TagLine tag = mon::SplitTagLine(line);
  if (tag.parameter.size() > mon::kMaxTagParameter) __builtin_trap();
  if (!tag.name.empty() && tag.name.back() == ' ') __builtin_trap();
  size_t pos = 0;
  int16_t value = 0;
  while (pos < line.size()) {
    const size_t before = pos;
    if (!mon::NextBarLimit(line, pos, value)) break;
    if (pos <= before || pos > line.size()) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzdrive::TheDrive();
  mon::TagTableState tags;
  mon::BannerEntries banner;
  fuzzdrive::WriteHostFile("FUZZ.TAG", data, size);
  const bool bannerOn = size > 0 && (data[0] & 1);
  // The file is there.
  if (!mon::ReadTagFile(banner, mon::ActiveLinkProfile(tags), "C:\\FUZZ.TAG", bannerOn))
    __builtin_trap();

  std::string_view text(reinterpret_cast<const char*>(data), size);
  while (!text.empty()) {
    const size_t end = text.find_first_of("\r\n");
    CheckLineRules(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  if (size >= 4) {
    const int low = static_cast<int16_t>(data[0] | data[1] << 8);
    const int high = static_cast<int16_t>(data[2] | data[3] << 8);
    if (low != high && mon::ScaleLine(low, high).size() != 62) __builtin_trap();
  }
  return 0;
}
