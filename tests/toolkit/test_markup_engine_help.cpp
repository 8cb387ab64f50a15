/*
 * Checks the help document built into the engine, first as raw bytes and then as it appears on
 * screen. The dialog tests start RecordShowings, script an Esc key and call RunDialog, then read
 * the captured rows and window corners from the log. The key has to be scripted before the call,
 * because it is what ends the dialog.
 */
#include <gtest/gtest.h>

#include <string>

#include "markup_test_fixture.h"
#include "platform/keys.h"
#include "tests/support/scripted_input.h"
#include "toolkit/engine_help.h"
#include "toolkit/markup_document.h"

namespace {

using markup_test::MarkupTest;
using markup_test::RecordShowings;
using markup_test::Shown;

// Both texts begin with std::string("\0", 1), because a literal converted without a length ends at
// its first NUL and would lose that leading byte. The literals are split after \x81 since the c
// that follows is a hex digit and would be read as part of the escape.
TEST(MarkupEngineHelp, DocumentsAreByteExact) {
  // clang-format off
  const std::string german = std::string("\0", 1) +
      "<:H:8>\r"
      "Thema mit Cursor-Tasten und RETURN oder mit der Mouse w\x84hlen. \r"
      "\r"
      "Mit Alt-F1 zur\x81" "ck zur letzten Hilfe. \r"
      "\r"
      "Hilfe mit ESC verlassen.\r"
      "\x14\r\x14<*Dialog>\r<:H:11><:S:*>\r\r"
      "Werte in eckigen Klammern werden an das Programm zur\x81" "ckgegeben.\r\x1A";
  const std::string english = std::string("\0", 1) +
      "<:H:8>\r"
      "Choose your theme with cursor and RETURN or with the mouse. \r"
      "\r"
      "With Alt-F1 you get back to the last help. \r"
      "\r"
      "Leave help with ESC.\r"
      "\x14\r\x14<*Dialog>\r<:H:11><:S:*>\r\r"
      "Values in angular brackets will be returned to the programm.\r\x1A";
  // clang-format on
  EXPECT_EQ(tk::EngineHelpDocument(false), german);
  EXPECT_EQ(tk::EngineHelpDocument(true), english);
}

class EngineHelpDialog : public MarkupTest {};

// "*" shows the usage lines 8 rows high; "<*Dialog>" adds the note, 11 rows high. Both come
// from the engine's document whatever HelpText is, and HelpText is put back.
TEST_F(EngineHelpDialog, ShowsBothTopicsInTheirSizes) {
  const std::string own = std::string("\0", 1) + "<:H:3><:B:30>\rmine\r\x1A";
  tk::TheMarkup().HelpText = own;
  tk::TheMarkup().EnglishTexts = true;
  std::vector<Shown> log;
  RecordShowings(log);
  for (const char* topic : {"*", "<*Dialog>"}) {
    hosttest::ScriptKeys({keys::kEsc});
    uint16_t key = 0;
    tk::RunDialog(topic, key);
    EXPECT_EQ(key, keys::kEsc);
    // Compares addresses, not characters: HelpText has to refer to the buffer of own again, and an
    // equal copy elsewhere would fail.
    EXPECT_EQ(tk::TheMarkup().HelpText.data(), own.data());
  }
  ASSERT_EQ(log.size(), 2u);
  const std::vector<std::string> usage = {
      "",
      " Choose your theme with cursor and RETURN or with the",
      " mouse.",
      "",
      " With Alt-F1 you get back to the last help.",
      "",
      " Leave help with ESC.",
  };
  std::vector<std::string> star = usage;
  star.push_back("");
  EXPECT_EQ(log[0].rows, star);
  std::vector<std::string> dialog = usage;
  dialog.insert(dialog.end(),
                {"", " Values in angular brackets will be returned to the", " programm.", ""});
  EXPECT_EQ(log[1].rows, dialog);
  // 58 wide (no size of its own), 8 and 11 high, centred.
  EXPECT_EQ(log[0].window.X1, 11);
  // X 11 to 70 is 60 columns and Y 8 to 17 is 10 rows, in each direction two more than the text
  // area of 58 by 8.
  EXPECT_EQ(log[0].window.X2, 70);
  EXPECT_EQ(log[0].window.Y1, 8);
  EXPECT_EQ(log[0].window.Y2, 17);
  EXPECT_EQ(log[1].window.Y1, 7);
  EXPECT_EQ(log[1].window.Y2, 19);
}

// EnglishTexts is not set here, so the test depends on the fixture starting with it false.
TEST_F(EngineHelpDialog, GermanTextsFollowEnglishTextsOff) {
  std::vector<Shown> log;
  RecordShowings(log);
  hosttest::ScriptKeys({keys::kEsc});
  uint16_t key = 0;
  tk::RunDialog("*", key);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].rows[1], " Thema mit Cursor-Tasten und RETURN oder mit der Mouse");
  EXPECT_EQ(log[0].rows[2], " w\x84hlen.");
  EXPECT_EQ(log[0].rows[4],
            " Mit Alt-F1 zur\x81"
            "ck zur letzten Hilfe.");
}

}  // namespace
