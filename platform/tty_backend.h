#pragma once
#include <string>
#include <string_view>

#include "platform/key_parser.h"
#include "platform/screen.h"

// The controlling terminal: raw mode, alternate screen, mouse modes, drawing and reading.
// Used by terminal.cpp; everything here works on fd 0 (input) and fd 1 (output).
namespace host {

// Guesses from TERM whether the terminal shows colours.
bool TtyHasColours();
// Saves the terminal mode and switches to raw mode, alternate screen and mouse reports.
bool TtyStart(bool monochrome);
// Leaves the alternate screen and puts the saved mode back.
void TtyStop();
// Draws what changed since the last call; while the terminal is smaller than 80 x 25 it
// shows a notice and waits until it is large enough (or termination is requested).
void TtyPresent(const Screen& screen);
// The next present draws everything.
void TtyForgetFrame();
// Reads what the terminal sent and parses it (a lone ESC waits for its timer).
ParsedInput TtyReadInput();
// Milliseconds until a held ESC counts as the Esc key, or -1.
int TtyEscapeTimerMillis();
// Writes all bytes, retrying short writes.
void TtyWriteAll(int fd, std::string_view bytes);

// The mode changes, as sent at start and at every end.
extern const char kTtyEnterSequence[];
extern const char kTtyLeaveSequence[];

}  // namespace host
