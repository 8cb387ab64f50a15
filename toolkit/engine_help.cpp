/*
 * Builds the engine's help document in German and English from one markup frame and four sentences
 * per language. Both are built on the first call and kept, so callers get a reference that lasts
 * until the program ends.
 */
#include "toolkit/engine_help.h"

#include <string_view>

namespace tk {
namespace {

struct EngineHelpLines {
  std::string_view choose, back, leave, returned;
};

// clang-format off
constexpr EngineHelpLines kGerman{
    "Thema mit Cursor-Tasten und RETURN oder mit der Mouse w\x84hlen. ",
    "Mit Alt-F1 zur\x81" "ck zur letzten Hilfe. ",
    "Hilfe mit ESC verlassen.",
    "Werte in eckigen Klammern werden an das Programm zur\x81" "ckgegeben.",
};
// clang-format on

constexpr EngineHelpLines kEnglish{
    "Choose your theme with cursor and RETURN or with the mouse. ",
    "With Alt-F1 you get back to the last help. ",
    "Leave help with ESC.",
    "Values in angular brackets will be returned to the programm.",
};

std::string Build(const EngineHelpLines& l) {
  // The count form is needed: a literal "\0" would end at its zero byte and give an empty string.
  std::string doc(1, '\0');
  doc += "<:H:8>\r";
  // The empty views become blank lines between the sentences.
  for (std::string_view line :
       {l.choose, std::string_view{}, l.back, std::string_view{}, l.leave}) {
    doc += line;
    doc += '\r';
  }
  doc += "\x14\r\x14<*Dialog>\r<:H:11><:S:*>\r\r";
  doc += l.returned;
  doc += "\r\x1A";
  return doc;
}

}  // namespace

const std::string& EngineHelpDocument(bool english) {
  static const std::string german = Build(kGerman);
  static const std::string englishDoc = Build(kEnglish);
  return english ? englishDoc : german;
}

}  // namespace tk
