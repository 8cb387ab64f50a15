#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/key_parser.h"
#include "platform/screen.h"
#include "platform/terminal_adapters.h"

// The controlling terminal: raw mode, alternate screen, mouse modes, drawing and reading.
// Used by terminal.cpp; output goes to fd 1, input comes from the terminal of fd 0.
namespace host {

// The adapters over the functions below, for the terminal module.
DisplayAdapter& TtyDisplay();
InputSource& TtyInput();

// Guesses from TERM whether the terminal shows colours.
bool TtyHasColours();
// Saves the terminal mode and switches to raw mode, alternate screen and mouse reports.
bool TtyStart(bool monochrome);
// Leaves the alternate screen and puts the saved mode back.
void TtyStop();
// Draws what changed since the last call. While the terminal is smaller than 80 x 25 it
// shows a notice instead and returns; the whole screen is drawn once it is large enough.
void TtyPresent(const Screen& screen);
// The next present draws everything.
void TtyForgetFrame();
// Reads what the terminal sent and parses it (a lone ESC waits for its timer). Never
// blocks: the input has a non-blocking descriptor of its own.
ParsedInput TtyReadInput();
// The descriptor the input is read from, for poll; -1 while the terminal is not started.
int TtyInputFd();
// How many read() calls the input made since the program started, for tests.
uint64_t TtyInputReads();
// Milliseconds until a held ESC counts as the Esc key, or -1.
int TtyEscapeTimerMillis();
// Writes all bytes, retrying short writes.
void TtyWriteAll(int fd, std::string_view bytes);

// The mode changes, as sent at start and at every end.
extern const char kTtyEnterSequence[];
extern const char kTtyLeaveSequence[];

}  // namespace host
