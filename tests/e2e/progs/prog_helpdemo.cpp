// Opens a help dialog with a link on the terminal; after the dialog "help closed" shows and
// any key ends the program. SIGTERM and SIGHUP end it as they end the real programs: the
// dialog closes, and the wait for the last key gives up.
#include <string>

#include "platform/exit_hooks.h"
#include "platform/screen.h"
#include "platform/terminal.h"
#include "platform/wait.h"
#include "toolkit/hot_zones.h"
#include "toolkit/input_events.h"
#include "toolkit/markup_dialog.h"
#include "toolkit/mouse.h"
#include "toolkit/window_manager.h"

namespace {

const std::string kDoc =
    std::string("\0", 1) +
    "<:H:4><:B:40>\rDefault topic.\r"
    "\x14<START>\r\n<:H:5><:B:44>\rHelp demo start.\r\rRead the <DETAILS> or leave.\r"
    "\x14<DETAILS>\r\n<:H:3>\rDetails text, Monitor-Programm.\r\x1A";

void Background() {
  host::Screen& s = host::ActiveScreen();
  s.SetAttr(0x07);
  s.ClrScr();
  s.Write("helpdemo background");
}

}  // namespace

int main() {
  host::TerminalStart();
  tk::InitWindows();
  tk::MouseInit();
  tk::InitMarkup();
  tk::TheMarkup().EnglishTexts = true;
  tk::TheWaitSettings().ClickActivates = true;  // as the monitor has it
  Background();
  tk::TheMarkup().HelpText = kDoc;
  tk::ShowHelp("START");
  host::ActiveScreen().GotoXY(1, 3);
  host::ActiveScreen().Write("help closed");
  while (tk::NextKey() == 0 && !host::TerminationRequested()) host::WaitForInput(1000);
  host::ExitProgram(0);
}
