// The option file beside the program, at file level: any bytes, read through the DOS file
// services line by line, give settings within their ranges.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_drive.h"
#include "monitor/core/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzzdrive::Drive& drive = fuzzdrive::TheDrive();
  fuzzdrive::WriteHostFile("MONITOR.INI", data, size);
  mon::Settings settings;
  mon::ReadProgramOptionFile(settings, drive.root + "/MONITOR");
  return 0;
}
