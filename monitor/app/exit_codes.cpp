/*
 * Holds one static table of exit codes and renders it two ways: as aligned help text in English or
 * German, and as a Markdown table in English. ExitCodeOfDosError searches the same table for
 * numbers that clash with a listed code, so a new row changes the help, the Markdown and the
 * shifted numbers together. Both texts keep the order of the table.
 */
#include "monitor/app/exit_codes.h"

#include "monitor/app/startup.h"
#include "monitor/core/loop_state.h"
#include "monitor/screens/onoff_log.h"
#include "platform/program_info.h"

namespace mon {

namespace {

// Marks the row that stands for a range of numbers; CodeText prints a word for it instead of -1.
constexpr int kOtherCodes = -1;
constexpr size_t kCodeColumn = 4;

std::string CodeText(int code, bool german = false) {
  if (code == kOtherCodes) return german ? "andere" : "other";
  return std::to_string(code);
}

// A line break in the table text becomes what the caller needs: a break plus indent in the help,
// one space in Markdown, where a break would end the table row.
std::string Joined(const char* text, const std::string& between) {
  std::string out;
  for (const char* c = text; *c; ++c) out += *c == '\n' ? between : std::string(1, *c);
  return out;
}

}  // namespace

const std::vector<ExitCodeRow>& ExitCodeTable() {
  static const std::vector<ExitCodeRow> table = {
      {0,
       "every orderly end (F10, the parameter help, SIGTERM, SIGINT, SIGHUP,\n"
       "SIGQUIT or SIGPIPE); on the screen also a port that cannot be opened,\n"
       "as the DOS program",
       "jedes geordnete Ende (F10, Parameterhilfe, SIGTERM, SIGINT, SIGHUP,\n"
       "SIGQUIT oder SIGPIPE); am Bildschirm auch eine nicht zu öffnende\n"
       "Schnittstelle, wie unter DOS"},
      {kOnOffOpenFailCode, "the on/off log cannot be opened or created",
       "das Ein/Aus-Log kann nicht geöffnet oder angelegt werden"},
      {host::kUsageExitCode, "bad use: no terminal, or a refused --headless run",
       "falscher Aufruf: kein Terminal oder ein verweigerter --headless-Lauf"},
      {kTestEndExitCode, "the temperature test (VKRTEST) ended",
       "der Temperaturtest (VKRTEST) ist zu Ende"},
      {kProfileFileExitCode, "a profile file (PROFILE) cannot be read or is faulty",
       "eine Profildatei (PROFILE) ist nicht lesbar oder fehlerhaft"},
      {kPortExitCode, "with --headless: the port cannot be opened (missing, busy, refused)",
       "mit --headless: Schnittstelle nicht zu öffnen (fehlt, belegt, verweigert)"},
      {kBrokerExitCode,
       "(with --publish or --remote) the broker refused the login, or its TLS\n"
       "setup failed",
       "(mit --publish oder --remote) der Broker verweigert die Anmeldung, oder\n"
       "TLS scheitert"},
      {kOtherCodes,
       "the DOS error number of a failed data-log header or on/off-log write\n"
       "(101 disk full); 1, 2 and 10 to 13 become 110 + the number (2: 112)",
       "DOS-Fehlernummer: Datenlog-Kopf oder Ein/Aus-Log nicht zu schreiben\n"
       "(101 Platte voll); 1, 2, 10 bis 13 werden zu 110 + Nummer (2: 112)"},
  };
  return table;
}

// A number equal to a table code is raised by 110, so 12 gives 122, while 101 has no row and stays
// 101. Zero has a row but is excluded, so it stays 0.
int ExitCodeOfDosError(int dosCode) {
  for (const ExitCodeRow& row : ExitCodeTable())
    if (row.code == dosCode && dosCode != 0) return kDosCodeShift + dosCode;
  return dosCode;
}

std::string ExitCodesHelp(bool german) {
  std::string text;
  for (const ExitCodeRow& row : ExitCodeTable()) {
    const std::string code = CodeText(row.code, german);
    // Code and padding fill four columns: "12" gets two spaces, and its continuation lines are
    // indented by six. A code of four or more characters gets two spaces, so "other" indents them
    // by nine.
    const std::string pad = code.size() < kCodeColumn ? std::string(kCodeColumn - code.size(), ' ')
                                                      : "  ";
    // Continuation lines start under the meaning, so that help2man keeps them in its entry.
    const std::string indent(2 + code.size() + pad.size(), ' ');
    text += "  " + code + pad + Joined(german ? row.german : row.english, "\n" + indent) + "\n";
  }
  return text;
}

std::string ExitCodesMarkdown() {
  std::string text = "| Code | Meaning |\n|---|---|\n";
  for (const ExitCodeRow& row : ExitCodeTable())
    text += "| " + CodeText(row.code) + " | " + Joined(row.english, " ") + " |\n";
  return text;
}

}  // namespace mon
