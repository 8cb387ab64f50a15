#pragma once
#include "platform/terminal_adapters.h"

// Without a terminal: the screen stays in memory only, and no input ever arrives.
namespace host {

DisplayAdapter& HeadlessDisplay();
InputSource& HeadlessInput();

}  // namespace host
