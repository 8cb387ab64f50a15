#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen.h"

// Overlapping text windows over saved screen contents. Window 0 is the whole screen and
// always exists; windows 1..10 are defined, opened, selected, closed and deleted by callers.
namespace tk {

constexpr int kMaxWindow = 10;

// Window flags.
constexpr uint8_t ClearOnOpen = 1;
constexpr uint8_t SaveUnder = 2;
constexpr uint8_t Framed = 4;
constexpr uint8_t TextOverFrame = 8;

// WDR State bits.
constexpr uint8_t kStateOpen = 1;
constexpr uint8_t kStateHidden = 2;

// Title and footer alignment.
constexpr uint8_t kAlignLeft = 0;
constexpr uint8_t kAlignCentre = 1;
constexpr uint8_t kAlignRight = 2;

// The frame that every caller uses: "┌─┐│┘─└│".
inline constexpr std::string_view kSingleFrame = "\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3";

// Window descriptor record.
struct WDR {
  int X1 = 1, Y1 = 1, X2 = 1, Y2 = 1;  // outer rectangle, corners included
  uint8_t Colour = 7;
  std::string Frame;   // at most 8 characters
  std::string Title;   // at most 80
  std::string Footer;  // at most 80
  uint8_t TitleAlign = 0;
  uint8_t FooterAlign = 0;
  uint8_t FrameAttr = 7;
  uint8_t TitleAttr = 7;
  uint8_t FooterAttr = 7;
  uint8_t Flags = 0;
  uint8_t State = 0;  // bit 0 open, bit 1 hidden
  int CursorX = 1, CursorY = 1;
  uint8_t CursorAttr = 0;
  // SaveUnder: the cells the open window covers; while hidden: the window's own cells.
  std::optional<std::vector<host::Cell>> SaveBuffer;

  bool IsOpen() const { return (State & kStateOpen) != 0; }
  bool IsHidden() const { return (State & kStateHidden) != 0; }
};

// Size in bytes that a WDR takes from the toolkit's heap (as the original record did).
constexpr std::size_t kWdrBytes = 190;

struct WindowManager {
  std::array<std::optional<WDR>, kMaxWindow + 1> WindowTable{};
  int currentWindow = 0;
  std::vector<int> WindowStack;  // open windows 1..10, bottom to top
  int ScreenColumns = host::kScreenCols;
  int ScreenRows = host::kScreenRows;
  bool monochrome = false;  // follows the terminal
  int lastError = 0;        // code of the last window operation (0 success)
  // The heap that WDRs and save buffers come from: unlimited unless a limit is set, so
  // that the shortage paths stay reachable.
  std::size_t heapLimit = SIZE_MAX;
  std::size_t heapUsed = 0;
};

// The program's window manager. ResetWindows gives a fresh record (tests); InitWindows
// then sets it up from the screen as the program start does.
WindowManager& TheWindows();
void ResetWindows();

void InitWindows();
// What a window is defined with; callers name the fields they set (designated
// initializers), the rest keep these defaults.
struct WindowSpec {
  int X1 = 1, Y1 = 1, X2 = 1, Y2 = 1;  // outer rectangle, corners included
  uint8_t Colour = 7;
  std::string_view Frame = {};  // cut to 8 characters; empty draws the frame in blanks
  uint8_t FrameAttr = 7;
  std::string_view Title = {};  // cut to 80
  uint8_t TitleAttr = 7;
  uint8_t TitleAlign = kAlignLeft;
  std::string_view Footer = {};  // cut to 80
  uint8_t FooterAttr = 7;
  uint8_t FooterAlign = kAlignLeft;
  uint8_t Flags = 0;
};
void DefineWindow(int number, const WindowSpec& spec);
void OpenWindow(int number);
void SelectWindow(int number);
void CloseWindow(int number);
void DeleteWindow(int number);
void HideWindow(int number);
void DisplayWindow(int number);

// The window that text output goes to.
int CurrentWindow();
// The descriptor of a defined window, or nullptr.
const WDR* WindowDescriptor(int number);
// The text area of a window as its flags make it: (x1, y1, x2, y2) in screen coordinates.
struct Rect {
  int x1, y1, x2, y2;
};
Rect TextArea(const WDR& w);

uint8_t MakeAttr(int foreground, int background);
void HideCursor(bool hide);
bool CursorVisible();

// Prints the message of a non-zero code as one line at the cursor; remembers the code.
void WindowError(int code);
std::string_view WindowMessage(int code);

// The toolkit's heap. Allocate answers a failed request of a non-zero size with
// "Ein Block von N Bytes kann nicht zugewiesen werden !" and returns false.
bool HeapAllocate(std::size_t bytes);
void HeapRelease(std::size_t bytes);
std::size_t MemAvail();

}  // namespace tk
