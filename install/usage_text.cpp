/*
 * Composes the usage text in German or English around the given title and writes it to the active
 * screen. UsageLines only builds the strings; WriteUsage is the part that needs a screen.
 */
#include "install/usage_text.h"

#include "platform/screen.h"

namespace inst {

std::vector<std::string> UsageLines(bool english, const std::string& title) {
  if (english) {
    return {"",
            "INSTALL [Directory] [D|E]",
            "",
            "Installs " + title,
            "",
            "  [Directory] = Directory for the installation of " + title + ".",
            "  [D|E]       = Deutsch | English.",
            ""};
  }
  // Text for the screen is in code page 437, where \x84 is "ä"; the escape ends by itself before
  // "l", which is no hex digit.
  return {"",
          "INSTALL [Directory] [D|E] [REPLACE] [UPDATE]",
          "",
          "Installiert " + title,
          "",
          "  [Directory] = Directory zum Installieren von " + title + ".",
          "  [D|E]       = Deutsch | Englisch.",
          "  [REPLACE]   = Installiert automatisch alle Programme, die schon",
          "                (allenfalls anderer Version) vorhanden sind.",
          "  [UPDATE]    = wie REPLACE, ersetzt aber nur \x84ltere Versionen.",
          ""};
}

void WriteUsage(bool english, const std::string& title) {
  for (const std::string& line : UsageLines(english, title)) host::ActiveScreen().WriteLn(line);
}

}  // namespace inst
