#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos_files.h"

// "Protfile.DAT": every received byte as two upper-case hex digits, a blank after each and
// CR LF after every 16th byte of the run. Write errors are not reported, but the file keeps
// only whole lines: text the disk does not take is dropped and counted in rowsLost.
namespace mon {

constexpr const char* kProtocolFileName = "Protfile.DAT";

struct ProtocolFile {
  ProtocolFile() = default;
  ProtocolFile(const ProtocolFile&) = delete;
  ProtocolFile& operator=(const ProtocolFile&) = delete;
  ~ProtocolFile();  // closes the file (flushing it)

  host::DosFile file;
  uint32_t byteCount = 0;     // bytes written in this run
  std::string pending;        // text not yet handed to the file
  int64_t lastFlushMs = 0;    // monotonic time of the last flush
  int64_t rowsLost = 0;       // lines (or starts of lines) a full or failing disk did not take
  int createError = 0;        // DOS code of the failed create, 0 when it was made
  bool reopenFailed = false;  // the next reopen tries the name again
};

// Creates or empties the file and sets the count to 0; returns the DOS error code. The
// file is closed at every end of the program.
int CreateProtocolFile(ProtocolFile& pf, std::string_view dosPath = kProtocolFileName);
// Appends one byte as text; nothing happens while the file is closed.
void ProtocolWriteByte(ProtocolFile& pf, uint8_t byte);
// Hands the pending text to the operating system.
void FlushProtocolFile(ProtocolFile& pf);
// Flushes when text has waited longer than maxAgeMs since the last flush.
void FlushProtocolFileIfOlder(ProtocolFile& pf, int maxAgeMs);
void CloseProtocolFile(ProtocolFile& pf);
// An open file hands its text over, is closed and opened again under its name for
// appending (made anew when it was moved away). The DOS code of a failed open; a later
// reopen tries again.
int ReopenProtocolFile(ProtocolFile& pf);

// The text of the byte that is the count-th of the run (1-based): "XX " or "XX\r\n".
std::string ProtocolByteText(uint8_t byte, uint32_t count);

}  // namespace mon
