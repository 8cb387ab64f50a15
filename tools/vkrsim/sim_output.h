#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/vkrsim/protfile_text.h"
#include "tools/vkrsim/sim_options.h"

// Where the stream goes: a pseudo-terminal, a serial device or a file.
namespace vkrsim {

struct Output {
  SinkKind kind = SinkKind::None;
  int fd = -1;
  bool ownsFd = false;
  bool protfile = false;  // write the text form instead of the bytes
  ProtfileWriter text;
  std::string ptyPath;  // the slave side of the pty
  int wakeFd = -1;      // readable when the program is told to end
  int copyFd = -1;      // a pty's bytes are kept here as well (--pty --out FILE)
};

enum class WriteStatus {
  Written,  // handed to the line
  Dropped,  // nobody listens (pty without a reader, or its buffer full): lost as on a line
  Blocked,  // the reader is behind; try again when it takes more (fast mode)
  Closed,   // the file's reader went away
  Failed,
};

bool OpenOutput(Output& out, const SimOptions& options, std::string& error);
void CloseOutput(Output& out);
// True when a program has the pty's other side open (always true for other sinks).
bool ListenerPresent(const Output& out);
// Writes all or nothing of the bytes (as text with --protfile).
WriteStatus WriteOut(Output& out, const uint8_t* data, size_t size, bool fast);
// Waits until the output can take more, at most the time; true when wakeFd became readable.
bool WaitWritable(const Output& out, int wakeFd, int milliseconds);

}  // namespace vkrsim
