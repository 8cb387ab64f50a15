#pragma once
#include <string_view>

// Notes that stay visible after the installer's window 1 is closed.
namespace inst {

// Writes the text and a line end in window 1 and once more on the screen underneath.
void ShowNote(std::string_view text);

}  // namespace inst
