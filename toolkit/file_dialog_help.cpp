/*
 * Holds the dialog's help as two constant strings, one German and one English, and hands out one
 * by reference. Both carry the same four topic tags after the untagged opening text, so a tag
 * exists in either language. The s suffix gives std::string the literal's full length; without it
 * the leading NUL would leave the text empty. \x81 ends its own literal because the "be" after it
 * would be read as more hex digits.
 */
#include "toolkit/file_dialog_help.h"

namespace tk {
namespace {

using namespace std::string_literals;

// NUL: line mode; 0x14 starts a topic; 0x1A ends the document.
// clang-format off
const std::string kGerman =
    "\0"s
    "<:H:6>\r"
    "Filename mit Cursor-Tasten und RETURN oder mit der Mouse w\x84hlen. \r"
    "\r"
    "Filename mit (OK) best\x84tigen oder mit ESC Abbrechen.\r"
    "\x14<MASK>\r"
    "<:H:5>\r"
    "In der Maske k\x94nnen * und ? als Wildcard verwenden.\r"
    "Es werden nur Files angezeigt, die einer der Masken entsprechen.\r"
    "\x14<DRIVE>\r"
    "<:H:4>\r"
    "Im Laufwerksfenster kann das aktuelle Laufwerk gewechselt werden.\r"
    "\x14<NOTEXIST>\r"
    "<:H:4>\r"
    "Das File existiert nicht, Sie k\x94nnen ein anderes w\x84hlen\r"
    "oder die Auswahl abbrechen.\r"
    "\x14<OVERWRITE>\r"
    "<:H:4>\r"
    "Das File existiert, Sie k\x94nnen es \x81" "berschreiben,\r"
    "ein anderes w\x84hlen oder abbrechen."
    "\x1A"s;
// clang-format on

const std::string kEnglish =
    "\0"s
    "<:H:6>\r"
    "Choose the filename with cursor and RETURN or with the mouse. \r"
    "\r"
    "Confirm filename with (OK) or abbort with ESC.\r"
    "\x14<MASK>\r"
    "<:H:4>\r"
    "You can use * and ? as wildcard in the mask.\r"
    "You will only see files that fit with one of the masks.\r"
    "\x14<DRIVE>\r"
    "<:H:3>\r"
    "In the drive window you can select the actual drive.\r"
    "\x14<NOTEXIST>\r"
    "<:H:4>\r"
    "The file doesn't exist, select an other name or abbort.\r"
    "\x14<OVERWRITE>\r"
    "<:H:4>\r"
    "The file exists, select an other name overwrite the file or abbort."
    "\x1A"s;

}  // namespace

// Returns a reference to a string that lives until the program exits, so nothing is copied.
const std::string& FileDialogHelp(bool english) { return english ? kEnglish : kGerman; }

}  // namespace tk
