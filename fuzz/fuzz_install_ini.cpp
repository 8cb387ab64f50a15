// INSTALL.INI and its lists come with the distribution: any bytes must give a value, a
// sound position in the file, and list items that end.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_drive.h"
#include "install/ini_file.h"
#include "install/installer_state.h"
#include "install/list_items.h"

namespace {

void CheckList(std::string_view list) {
  int cursor = 1;
  for (int steps = 0; steps <= static_cast<int>(list.size()) + 1; ++steps) {
    const int before = cursor;
    const std::string item = inst::NextListItem(list, cursor);
    // A "," always ends an item (a ";" only when no "," follows).
    if (item.find(',') != std::string::npos) __builtin_trap();
    if (item.empty()) {
      if (cursor <= static_cast<int>(list.size())) __builtin_trap();  // only past the last item
      return;
    }
    if (cursor <= before) __builtin_trap();
  }
  __builtin_trap();  // more items than the list has characters
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzdrive::TheDrive();
  // The first line is the key, the rest the file; the first byte also picks the lines to skip.
  std::string_view in(reinterpret_cast<const char*>(data), size);
  const size_t split = in.find('\n');
  const std::string key(split == std::string_view::npos ? std::string_view() : in.substr(0, split));
  const std::string_view file = split == std::string_view::npos ? in : in.substr(split + 1);
  fuzzdrive::WriteHostFile("INSTALL.INI", reinterpret_cast<const uint8_t*>(file.data()),
                           file.size());

  inst::RunState run;
  run.SkipLines = size > 0 ? data[0] % 8 : 0;
  std::string value = "default";
  inst::ReadIniKey(run, "C:\\INSTALL.INI", key, value);
  if (run.LinesRead < run.SkipLines) __builtin_trap();
  if (value.size() > file.size() && value != "DEFAULT") __builtin_trap();

  CheckList(in);
  CheckList(value);
  int cursor = 1;
  while (!inst::NextDirItem(in, cursor).empty()) {
  }
  return 0;
}
