#pragma once
#include <string>
#include <vector>

// The monitor's exit codes in one table: --help lists it (and the manual page is made from
// --help), the README's table is written from it, and the DOS error numbers that would be
// taken for one of these codes are moved out of their way.
namespace mon {

constexpr int kPortExitCode = 12;    // headless: the port cannot be opened
constexpr int kBrokerExitCode = 13;  // the broker refused the login, or its TLS setup failed
// A DOS error number that is one of our own codes ends the program with this plus the number.
constexpr int kDosCodeShift = 110;

struct ExitCodeRow {
  int code;             // -1: the DOS error numbers
  const char* english;  // "\n" starts a continuation line
  const char* german;
};

const std::vector<ExitCodeRow>& ExitCodeTable();
// The exit code of a DOS error number that ends the program (an I/O error report).
int ExitCodeOfDosError(int dosCode);
// The "Exit codes:" lines of --help, without the heading.
std::string ExitCodesHelp(bool german);
// The README's table (English), Markdown.
std::string ExitCodesMarkdown();

}  // namespace mon
