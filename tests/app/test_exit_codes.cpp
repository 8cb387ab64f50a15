/*
 * Checks that process exit codes stay unambiguous and documented. ExitCodeOfDosError maps a DOS
 * error number to an exit code, ExitCodeTable lists the program's own codes, and the tests hold
 * the two against each other. The same table is then looked up in the help text of both languages
 * and in the README, so a new row has to reach all of them.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "monitor/app/exit_codes.h"
#include "monitor/app/program_options.h"
#include "platform/dos_error.h"

namespace mon {
namespace {

// The numbers 1, 2 and 10 to 13 gain 110, so 2 becomes 112; the other numbers tried here pass
// unchanged.
TEST(ExitCodes, DosNumbersThatAreOwnCodesMoveOutOfTheirWay) {
  const struct {
    int dos;
    int exit;
  } cases[] = {{1, 111}, {2, 112}, {10, 120}, {11, 121},  {12, 122},  {13, 123},
               {3, 3},   {5, 5},   {15, 15},  {100, 100}, {101, 101}, {105, 105}};
  for (const auto& c : cases) EXPECT_EQ(ExitCodeOfDosError(c.dos), c.exit) << c.dos;
  // The moved ones are free: none is a code of the table.
  for (const ExitCodeRow& row : ExitCodeTable()) {
    if (row.code <= 0) continue;
    for (const ExitCodeRow& other : ExitCodeTable())
      EXPECT_NE(ExitCodeOfDosError(row.code), other.code) << row.code;
  }
}

TEST(ExitCodesDeathTest, TheIoErrorReportEndsWithTheMovedCode) {
  // EXPECT_EXIT runs its statement in a child process, which takes over the mapping installed
  // here.
  host::SetIoErrorExitCodes(ExitCodeOfDosError);
  EXPECT_EXIT(host::IoErrorReport(2, "DATA.CSV"), testing::ExitedWithCode(112),
              "Runtime error 2: File not found \\(DATA.CSV\\)");
  EXPECT_EXIT(host::IoErrorReport(101, "DATA.CSV"), testing::ExitedWithCode(101),
              "Disk write error");
  host::SetIoErrorExitCodes(nullptr);
}

TEST(ExitCodes, HelpListsEveryCodeOfTheTableInBothLanguages) {
  for (bool german : {false, true}) {
    const std::string help = MonitorHelpText(german);
    for (const ExitCodeRow& row : ExitCodeTable()) {
      if (row.code < 0) continue;
      const std::string code = std::to_string(row.code);
      // The code is padded to four columns, so 13 is searched as a new line, two spaces, "13" and
      // two spaces; a longer number containing 13 cannot match.
      EXPECT_NE(help.find("\n  " + code + std::string(4 - code.size(), ' ')), std::string::npos)
          << code << (german ? " (German)" : "");
    }
  }
  EXPECT_NE(MonitorHelpText(false).find("  13  (with --publish or --remote) "), std::string::npos);
}

TEST(ExitCodes, TheReadmeTextHoldsTheTable) {
  // The test needs this variable from its environment; the assertion stops it before a null
  // pointer reaches std::string.
  const char* source = std::getenv("CM_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  std::ifstream file(std::string(source) + "/README.md");
  ASSERT_TRUE(file) << "README.md";
  std::stringstream text;
  text << file.rdbuf();
  EXPECT_NE(text.str().find(ExitCodesMarkdown()), std::string::npos)
      << "README.md wants this table:\n"
      << ExitCodesMarkdown();
}

}  // namespace
}  // namespace mon
