#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/hot_zones.h"

// The installer's records: the command-line settings, the values of one INSTALL.INI
// section, the state of the whole run and the state of one installation pass.
namespace inst {

// Action keys that the dialog returns.
constexpr uint16_t kKeyBatch = 'b';
constexpr uint16_t kKeyPath = 'p';
constexpr uint16_t kKeyFiles = 'f';
constexpr uint16_t kKeyEsc = 27;

// From the command line; valid for the whole run (the dialog changes english and comPort).
struct RunOptions {
  bool english = false;
  bool replace = false;
  bool update = false;
  bool deinstall = false;
  bool help = false;
  int16_t comPort = 1;
  std::string sourceArg;
};

// The keys of one INSTALL.INI section, named as in the file.
struct IniSettings {
  std::string TITEL;               // German title, separator, English title
  std::string PROGDIR = "\\";      // proposed directory: "\PATH" or "X:\PATH"
  std::string PROGNAME = "*.EXE";  // program files; the first is searched for
  std::string BATNAME;             // one batch file name per program
  std::string COPYFILES;           // further files
  std::string COMCHECK;            // COM port digits offered by the dialog
  std::string SPRPARAM = "D;E";    // language parameter: German item, English item
};

// Kept for the whole run.
struct RunState {
  std::string SourceDir;    // distribution directory, no trailing "\"
  std::string StartDir;     // the directory made current at start
  std::string ProgramPath;  // the installer's own DOS path
  char LastDrive = 'C';
  bool AutoexecRewritten = false;
  // Position in INSTALL.INI.
  int SkipLines = 0;
  int LinesRead = 0;
  bool RestartSeen = false;
  tk::ZoneList ZoneList;                  // the dialog's zones; Selected survives the passes
  std::vector<std::string> refusedItems;  // notes of what was left out: exit code 1
};

// Reset at the start of every pass.
struct PassState {
  std::string ProgramName;
  std::string Title;
  std::string BatchName;
  std::string BatchDir;      // ends with "\" or is empty
  std::string OldDir = ":";  // ":" followed by a path from the root (":" alone: a root)
  bool OldVersionFound = false;
  char TargetDrive = 'C';
  std::string TargetDir;  // "X:\PATH", upper case, no trailing "\"
  char SourceDrive = 'A';
  std::string SourcePath;  // current directory of the source without its drive, ends with "\"
  std::string PathValue;   // the PATH
  std::string LanguageParam;
  bool PassParameters = false;
  bool BatchInPath = false;
  bool AdaptPath = false;
  bool MakeBatch = false;
  // List cursors (1 for the first item).
  int progNameCursor = 1;
  int batNameCursor = 1;
  std::vector<std::string> heldNotes;  // found before window 1 is open
};

// Everything the installer keeps; the program owns one instance.
struct InstallerState {
  RunOptions options;
  IniSettings ini;
  RunState run;
  PassState pass;
};

InstallerState& TheInstaller();
// A fresh record (tests).
void ResetInstaller();
// Pass start: the pass state anew; TITEL, BATNAME, COMCHECK, COPYFILES emptied, PROGDIR "\".
void ResetPass(InstallerState& st);

}  // namespace inst
