// The rewrite of AUTOEXEC.BAT: whatever the start-up file holds, the backup keeps it byte
// for byte, also when a second pass rewrites it again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_drive.h"
#include "install/autoexec.h"
#include "install/installer_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzdrive::TheDrive();
  std::remove((fuzzdrive::TheDrive().root + "/AUTOEXEC.INS").c_str());
  fuzzdrive::WriteHostFile("AUTOEXEC.BAT", data, size);
  const std::string original(reinterpret_cast<const char*>(data), size);

  inst::InstallerState st;
  st.pass.TargetDir = "C:\\CHARGER";
  inst::AdaptAutoexec(st);
  if (fuzzdrive::ReadHostFile("AUTOEXEC.INS") != original) __builtin_trap();
  const std::string once = fuzzdrive::ReadHostFile("AUTOEXEC.BAT");

  st.pass.TargetDir = "D:\\OTHER";
  inst::AdaptAutoexec(st);
  if (fuzzdrive::ReadHostFile("AUTOEXEC.INS") != original) __builtin_trap();
  // The second pass starts from the first pass's text and only ever adds.
  if (fuzzdrive::ReadHostFile("AUTOEXEC.BAT").size() < once.size()) __builtin_trap();

  bool done = false;
  const std::string line(original.substr(0, original.find_first_of("\r\n")));
  const std::string adapted = inst::AdaptPathLine(line, "C:\\CHARGER", done);
  if (!done && adapted != line) __builtin_trap();
  if (done && adapted.compare(0, line.size(), line) != 0) __builtin_trap();
  return 0;
}
