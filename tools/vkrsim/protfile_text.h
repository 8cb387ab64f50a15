#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The text form of the protocol file "Protfile.DAT": every byte as two upper-case hex
// digits, a blank after each, except after every 16th byte of the run, which ends the
// line with CR LF.
namespace vkrsim {

struct ProtfileWriter {
  uint64_t count = 0;  // bytes written so far in the run
};

void AppendProtfileText(ProtfileWriter& writer, const uint8_t* data, size_t size, std::string& out);

// True when the content is in that text form (hex pairs separated by blanks and line
// ends, nothing else); the bytes are then in out.
bool ParseProtfileText(const std::string& text, std::vector<uint8_t>& out);

}  // namespace vkrsim
