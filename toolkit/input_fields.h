#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// One-line text and number editors built from hot zones: every character cell is a zone,
// so the event wait draws the field, shows the cursor as the selected cell and lets the
// keys and the mouse move it. The zones of the surrounding dialog stay active meanwhile.
namespace tk {

struct ZoneList;

// EditText flags.
constexpr uint8_t kEditFileName = 0x01;        // no "+/;<>\|" characters; "." is a fixed cell
constexpr uint8_t kEditFirstKeyClears = 0x02;  // the first key typed at position 1 clears the field

// Keys of the cell zones: text cells 0xFF00 + position, number cells 0x100 + position
// (a "." cell of a number field has the key '.').
constexpr uint16_t kTextCellKey = 0xFF00;
constexpr uint16_t kNumberCellKey = 0x100;

// Runs the event wait on the field's zones with the surrounding zones appended behind them,
// until a key comes back or the selection has moved into the surroundings. Only the field's
// zones are drawn. A mouse click that selected a surrounding zone selects it in
// `surroundings` too.
void WaitWithSurroundings(uint16_t& key, ZoneList& field, ZoneList& surroundings);

// Edits `text` (its length is the field width; callers pad it with blanks) at column,
// row of the current window. Leaves the key that ended the edit: 0xFF00 + position for
// Enter in the field, ESC (the text is then restored), the key of a chosen surrounding
// zone, or the key that moved the selection out of the field (0 after a mouse click).
void EditText(uint16_t& key, int column, int row, std::string& text, uint8_t flags,
              ZoneList& surroundings);

// Edits `value` through `picture` at column, row. Leaves the ending key: Enter, Tab (the
// last cell was typed), ESC (value unchanged; also when the text does not convert), or
// the key of a surrounding zone.
void EditNumber(uint16_t& key, double& value, int column, int row, std::string_view picture,
                ZoneList& surroundings);

// Removes every blank, then shifts the text right until its "." stands where it stood
// before, and pads it on the right to its old length: "12 . 5 " -> " 12.5  ".
void AlignNumberText(std::string& text);

}  // namespace tk
