// A replay file is whatever the user hands vkrsim: the text parser must take any bytes, and
// what it accepts must print back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/vkrsim/protfile_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<uint8_t> bytes;
  if (!vkrsim::ParseProtfileText(text, bytes)) return 0;
  if (bytes.size() * 2 > size) __builtin_trap();
  std::vector<uint8_t> again;
  vkrsim::ProtfileWriter writer;
  std::string printed;
  vkrsim::AppendProtfileText(writer, bytes.data(), bytes.size(), printed);
  if (!vkrsim::ParseProtfileText(printed, again) || again != bytes) __builtin_trap();
  return 0;
}
