/*
 * Runs the real installer in tmux against a sandbox of two folders that stand for drives A: and
 * C:, then checks the files, stamps, screen text and exit code it leaves. The fixture builds the
 * distribution with a two-section INSTALL.INI, so a run has up to two passes, each with its own
 * dialog. A test prepares C:, calls Start, waits for a pass's dialog before sending keys, and
 * waits for the exit before its final file checks. Tests that loop over cases share one sandbox
 * and clear what the previous case installed.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <utime.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/mouse_reports.h"
#include "tests/support/tmux_session.h"

namespace {

namespace fs = std::filesystem;
using e2e::TmuxSession;

// Generous: a sanitizer build on a busy machine is slow, and the waits end as soon as they can.
constexpr int kTimeoutMs = 30000;
// The end of the start line in MON.BAT, which hands nine parameters on to the program; it is
// compared byte for byte, CR LF included.
constexpr const char* kBatchArgs = " %1 %2 %3 %4 %5 %6 %7 %8 %9\r\n";

// A file that cannot be opened reads as "", so a comparison with expected content also fails when
// the file is missing.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Makes the parent folders first, so a test can name a path such as MON\MON.EXE before MON exists.
void WriteFile(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

// A local time on an even second, as a DOS stamp holds it exactly.
time_t EvenLocalTime(int day) {
  struct tm t {};
  // tm counts years from 1900 and months from 0, so 4 is May.
  t.tm_year = 2024 - 1900;
  t.tm_mon = 4;
  t.tm_mday = day;
  t.tm_hour = 10;
  t.tm_min = 20;
  t.tm_sec = 30;
  // -1 lets mktime find out whether summer time applies; a fixed value could shift the hour in
  // some time zones.
  t.tm_isdst = -1;
  return mktime(&t);
}

void SetStamp(const fs::path& path, time_t when) {
  const struct utimbuf times { when, when };
  ASSERT_EQ(utime(path.c_str(), &times), 0) << path;
}

// -1 stands for a path that cannot be read, which matches none of the stamps the tests set.
time_t Stamp(const fs::path& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_mtime : -1;
}

// One section of INSTALL.INI.
struct Section {
  // titel holds the German and the English title with ";" between them. An empty copyfiles or
  // comcheck leaves its line out of the file.
  std::string titel, progdir, progname, copyfiles, comcheck;
};

std::string IniText(const std::vector<Section>& sections) {
  std::string text;
  for (std::size_t i = 0; i < sections.size(); ++i) {
    const Section& s = sections[i];
    // RESTART stands between sections, not after the last: two sections give one RESTART and so a
    // second pass.
    if (i > 0) text += "RESTART\r\n";
    text += "TITEL=" + s.titel + "\r\nPROGDIR=" + s.progdir + "\r\nPROGNAME=" + s.progname + "\r\n";
    if (!s.copyfiles.empty()) text += "COPYFILES=" + s.copyfiles + "\r\n";
    if (!s.comcheck.empty()) text += "COMCHECK=" + s.comcheck + "\r\n";
  }
  return text;
}

// The first pass: a program, one more file in a subfolder and a COMCHECK line, so that copying
// below the target directory is tested too.
const Section kMonitor{"Messprogramm;Monitor program", "\\MON", "MON.EXE", "DATA\\TAGS.TAG", "1;2"};
const Section kTool{"Werkzeug;Tool", "\\TOOL", "TOOL.EXE", "", ""};

// The installer in tmux on a sandbox: drive A: the distribution, drive C: the hard disk with
// C:\BIN as the PATH and COM1 and COM2 present.
class InstallE2E : public testing::Test {
 protected:
  // base is the sandbox's root; a and c below it are given to the installer as its drives.
  fs::path base, a, c;
  // Replaced by each Start, so a test with several cases has one current session.
  std::unique_ptr<TmuxSession> tmux;
  std::vector<fs::path> immutable;  // made immutable by a test; freed again at the end

  void SetUp() override {
    ASSERT_TRUE(fs::exists(e2e::BuildPath("install/bin/install"))) << "the installer is not built";
    // An array, because mkdtemp writes the final name over the X's.
    char tmpl[] = "/tmp/inste2eXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    // Resolves symbolic links on the way to the temporary folder, so the drives are given by their
    // real paths.
    base = fs::canonical(tmpl);
    a = base / "a";
    c = base / "c";
    fs::create_directories(c / "BIN");
    // Plain empty files serve as the two ports that exist; none3 and none4, named for COM3 and
    // COM4, are not created.
    WriteFile(base / "tty1", "");
    WriteFile(base / "tty2", "");
    WriteIni({kMonitor, kTool});
    WriteFile(a / "MON.EXE", "monitor program\n");
    WriteFile(a / "TOOL.EXE", "tool program\n");
    WriteFile(a / "DATA" / "TAGS.TAG", "U_BATT\n");
    // Every source file gets the stamp of day 6, the reference for the cases with older and newer
    // copies.
    for (const char* file : {"MON.EXE", "TOOL.EXE", "DATA/TAGS.TAG"})
      SetStamp(a / file, EvenLocalTime(6));
  }

  void TearDown() override {
    // The session goes first, so that the installer is not still working in the folder being
    // removed. The immutable attribute must be cleared before remove_all, which could not delete
    // those folders otherwise. This also runs after a failed ASSERT in a test.
    tmux.reset();
    for (const fs::path& p : immutable) Chattr("-i", p);
    std::error_code ec;
    fs::remove_all(base, ec);
  }

  // False when chattr is missing, not permitted or not supported by the file system; its own
  // message is dropped.
  static bool Chattr(const std::string& flag, const fs::path& path) {
    const std::string command = "chattr " + flag + " " + e2e::ShellQuote(path.string()) +
                                " 2>/dev/null";
    return system(command.c_str()) == 0;
  }

  void WriteIni(const std::vector<Section>& sections) {
    WriteFile(a / "INSTALL.INI", IniText(sections));
  }

  // args goes into the shell line as it is, so a caller quotes what the shell would change. 'A:\'
  // is quoted to keep its backslash.
  void Start(const std::string& args) {
    e2e::TmuxOptions options;
    options.workDir = c.string();
    options.env = {{"DOSDRIVE_A", a.string()},
                   {"DOSDRIVE_C", c.string()},
                   {"DOSPATH", "C:\\BIN"},
                   {"COM1", (base / "tty1").string()},
                   {"COM2", (base / "tty2").string()},
                   {"COM3", (base / "none3").string()},
                   {"COM4", (base / "none4").string()}};
    tmux = std::make_unique<TmuxSession>(
        e2e::ShellQuote(e2e::BuildPath("install/bin/install")) + " 'A:\\' " + args, options);
    ASSERT_TRUE(tmux->Started());
  }

  // Waits for the dialog of a pass by its title.
  void ExpectDialog(const std::string& title) {
    // The second wait is for a text of the dialog itself, so keys are not sent on the title alone.
    ASSERT_TRUE(tmux->WaitForText(" " + title, kTimeoutMs)) << tmux->Capture();
    ASSERT_TRUE(tmux->WaitForText("Abbrechen with ESC", kTimeoutMs)) << tmux->Capture();
  }

  void ExpectExit(int code) {
    // No value means the time ran out; that is checked before the code is read, and the screen is
    // printed to show where the run stopped.
    const std::optional<int> rc = tmux->WaitForExit(kTimeoutMs);
    ASSERT_TRUE(rc.has_value()) << tmux->Capture();
    EXPECT_EQ(*rc, code) << tmux->Capture();
  }
};

TEST_F(InstallE2E, UsageTextWithTheTitleEndsWithZero) {
  struct Case {
    std::string args;
    std::vector<std::string> lines;
  };
  // The quotes keep the shell from taking /? as a file pattern. Without a language letter the text
  // is German; E gives the English one and the second half of the title.
  const Case cases[] = {
      {"'/?'",
       {"INSTALL [Directory] [D|E] [REPLACE] [UPDATE]", "Installiert Messprogramm",
        "  [Directory] = Directory zum Installieren von Messprogramm.",
        "  [UPDATE]    = wie REPLACE, ersetzt aber nur \xC3\xA4ltere Versionen."}},
      {"E HELP",
       {"INSTALL [Directory] [D|E]", "Installs Monitor program",
        "  [Directory] = Directory for the installation of Monitor program.",
        "  [D|E]       = Deutsch | English."}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.args);
    Start(k.args);
    ExpectExit(0);
    const std::string screen = tmux->Capture();
    for (const std::string& line : k.lines) {
      EXPECT_NE(screen.find(line), std::string::npos) << line << "\n" << screen;
    }
    EXPECT_EQ(screen.find("Installation Version"), std::string::npos)
        << "no window before the usage text";
  }
  EXPECT_FALSE(fs::exists(c / "MON"));
}

TEST_F(InstallE2E, BatchModeWritesTheStartLine) {
  struct Case {
    std::vector<std::string> keys;  // in the first pass's dialog
    std::string line;
    std::string secondTitle;
  };
  // The keys change one thing each: 2 turns the number in the start line from 1 to 2, e turns the
  // letter from D to E. b then starts the batch installation.
  const Case cases[] = {
      {{"2", "b"}, "@C:\\MON\\MON.EXE 2 D", "Werkzeug"},
      {{"e", "b"}, "@C:\\MON\\MON.EXE 1 E", "Tool"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.line);
    // The cases share C:, so the first one's files go; otherwise they could pass for the second
    // one's result.
    fs::remove_all(c / "MON");
    fs::remove(c / "BIN" / "MON.BAT");
    Start("");
    ExpectDialog("Messprogramm");
    for (const std::string& key : k.keys) {
      tmux->SendText(key);
      // The key e changes the dialog's language; b is held back until the English button text
      // shows.
      if (key == "e") {
        ASSERT_TRUE(tmux->WaitForText("Install with Batchfile", kTimeoutMs)) << tmux->Capture();
      }
    }
    // The next pass's title shows that the first pass is done, and that the chosen language holds
    // for the second.
    ASSERT_TRUE(tmux->WaitForText(" " + k.secondTitle, kTimeoutMs)) << tmux->Capture();
    tmux->SendKeys({"Escape"});
    ExpectExit(0);
    EXPECT_EQ(ReadFile(c / "BIN" / "MON.BAT"), k.line + kBatchArgs);
    EXPECT_EQ(ReadFile(c / "MON" / "MON.EXE"), "monitor program\n");
    EXPECT_EQ(ReadFile(c / "MON" / "DATA" / "TAGS.TAG"), "U_BATT\n");
    // The copy keeps the source's stamp rather than the time of copying.
    EXPECT_EQ(Stamp(c / "MON" / "DATA" / "TAGS.TAG"), EvenLocalTime(6));
    EXPECT_FALSE(fs::exists(c / "TOOL")) << "the second pass was left with ESC";
  }
}

// SIGQUIT in the dialog ends the installer as SIGTERM does: as Esc, in order, nothing
// copied, the normal screen back (its default action would leave the dialog's screen).
TEST_F(InstallE2E, EndingSignalsInTheDialogEndAsEscDoes) {
  std::vector<int> codes;
  for (int sig : {SIGTERM, SIGQUIT}) {
    SCOPED_TRACE(sig);
    Start("");
    ExpectDialog("Messprogramm");
    // The signal must reach the installer itself, not the shell or tmux around it.
    const std::optional<int> pid = tmux->FindProcess("install");
    ASSERT_TRUE(pid.has_value());
    ASSERT_EQ(kill(*pid, sig), 0);
    const std::optional<int> rc = tmux->WaitForExit(kTimeoutMs);
    ASSERT_TRUE(rc.has_value()) << tmux->Capture();
    codes.push_back(*rc);
    // 0 means that the pane has left the alternate screen.
    EXPECT_EQ(tmux->PaneFormat("#{alternate_on}"), "0") << tmux->Capture();
    EXPECT_FALSE(fs::exists(c / "MON" / "MON.EXE"));
  }
  // The code's value is left open, and both signals just have to give the same one. A failed
  // ASSERT above leaves the test, so both entries exist here.
  EXPECT_EQ(codes[0], codes[1]);
}

TEST_F(InstallE2E, PathModeKeepsTheFirstBackupOverTwoPasses) {
  // Two lines look alike: PATH is to be extended, SET PATH= is to stay as it is.
  const std::string original = "@ECHO OFF\r\nPATH C:\\DOS\r\nSET PATH=C:\\OTHER\r\n";
  WriteFile(c / "AUTOEXEC.BAT", original);
  // An old backup must give way to the file as it was before this run.
  WriteFile(c / "AUTOEXEC.INS", "backup of an earlier run\r\n");
  Start("");
  ExpectDialog("Messprogramm");
  tmux->SendText("p");
  ExpectDialog("Werkzeug");
  EXPECT_EQ(ReadFile(c / "AUTOEXEC.BAT"),
            "@ECHO OFF\r\nPATH C:\\DOS;C:\\MON\r\nSET PATH=C:\\OTHER\r\n");
  // Read while the second dialog waits, so this is the state after the first pass alone.
  EXPECT_EQ(ReadFile(c / "AUTOEXEC.INS"), original);
  tmux->SendText("p");
  ExpectExit(0);
  EXPECT_EQ(ReadFile(c / "AUTOEXEC.BAT"),
            "@ECHO OFF\r\nPATH C:\\DOS;C:\\MON;C:\\TOOL\r\nSET PATH=C:\\OTHER\r\n");
  // A backup made anew by the second pass would already contain C:\MON; the file must still be the
  // one from before both passes.
  EXPECT_EQ(ReadFile(c / "AUTOEXEC.INS"), original);
  EXPECT_FALSE(fs::exists(c / "AUTOEXEC.$IN"));
  EXPECT_FALSE(fs::exists(c / "BIN" / "MON.BAT"));
  EXPECT_EQ(ReadFile(c / "TOOL" / "TOOL.EXE"), "tool program\n");
  EXPECT_NE(tmux->Capture().find("Ihr altes AUTOEXEC.BAT heisst jetzt C:\\AUTOEXEC.INS"),
            std::string::npos)
      << tmux->Capture();
}

TEST_F(InstallE2E, ReplaceAndUpdateDecideByTheStampsWithoutAKey) {
  struct Case {
    const char* note;
    std::string option;
    std::string installed;  // content of the installed copy; "" for none
    int day;                // of the installed copy's stamp; the source's is day 6
    bool replaced;
  };
  // "same size copy!" and "monitor program" are both 16 bytes with their LF, so with equal stamps
  // UPDATE keeps the copy. "other size" has 11 and is replaced. REPLACE ignores the stamp but
  // still needs an existing copy.
  const Case cases[] = {
      {"UPDATE, older copy", "UPDATE", "old\n", 4, true},
      {"UPDATE, same stamp and size", "UPDATE", "same size copy!\n", 6, false},
      {"UPDATE, same stamp, other size", "UPDATE", "other size\n", 6, true},
      {"UPDATE, newer copy", "UPDATE", "newer\n", 8, false},
      {"REPLACE, newer copy", "REPLACE", "newer\n", 8, true},
      {"REPLACE, no copy", "REPLACE", "", 6, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.note);
    fs::remove_all(c / "MON");
    if (!k.installed.empty()) {
      WriteFile(c / "MON" / "MON.EXE", k.installed);
      SetStamp(c / "MON" / "MON.EXE", EvenLocalTime(k.day));
    }
    Start(k.option);
    // No key is sent: with these options the run has to end by itself.
    ExpectExit(0);
    if (k.installed.empty()) {
      EXPECT_FALSE(fs::exists(c / "MON")) << "nothing is installed where there was no copy";
    } else {
      EXPECT_EQ(ReadFile(c / "MON" / "MON.EXE"), k.replaced ? "monitor program\n" : k.installed);
      // A replaced file takes the source's day 6; a kept one still has the stamp set above.
      EXPECT_EQ(Stamp(c / "MON" / "MON.EXE"), EvenLocalTime(k.replaced ? 6 : k.day));
    }
    EXPECT_FALSE(fs::exists(c / "TOOL"));
    EXPECT_FALSE(fs::exists(c / "BIN" / "MON.BAT")) << "files only";
  }
}

TEST_F(InstallE2E, TypedDirectoryAndAClickedButton) {
  Start("");
  ExpectDialog("Messprogramm");
  // Tab from the batch button to the directory field, open it and type a path without a drive.
  tmux->SendKeys({"Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Enter"});
  tmux->SendText("\\tools");
  tmux->SendKeys({"Enter"});
  // The typed path comes back in capitals and with the drive added. Waiting for it makes sure the
  // entry was taken before Tab leaves the field.
  ASSERT_TRUE(tmux->WaitForText("C:\\TOOLS ", kTimeoutMs)) << tmux->Capture();
  tmux->SendKeys({"Tab"});
  // "Nur Files kopieren" is at column 2, row 16 of the window: screen column 3, row 17. The
  // first click selects it, the second chooses it.
  tmux->SendBytes(e2e::Click(3, 17));
  tmux->SendBytes(e2e::Click(3, 17));
  ExpectDialog("Werkzeug");
  tmux->SendKeys({"Escape"});
  ExpectExit(0);
  EXPECT_EQ(ReadFile(c / "TOOLS" / "MON.EXE"), "monitor program\n");
  EXPECT_EQ(ReadFile(c / "TOOLS" / "DATA" / "TAGS.TAG"), "U_BATT\n");
  EXPECT_FALSE(fs::exists(c / "MON"));
  EXPECT_FALSE(fs::exists(c / "BIN" / "MON.BAT")) << "files only";
}

TEST_F(InstallE2E, F10EndsTheRunWithoutInstalling) {
  Start("");
  ExpectDialog("Messprogramm");
  tmux->SendKeys({"F10"});
  // The exit follows the key directly, with no dialog of the second pass in between.
  ExpectExit(0);
  EXPECT_FALSE(fs::exists(c / "MON"));
  EXPECT_FALSE(fs::exists(c / "TOOL"));
}

// The fault a user met: C:\MON\DATA linked to a folder outside got the data files.
TEST_F(InstallE2E, FolderLinkedOutOfTheInstallationIsRefusedAndEndsWithOne) {
  // Inside the sandbox, so TearDown removes it, but outside C:\MON, where the installation
  // belongs.
  const fs::path outside = base / "outside";
  fs::create_directories(outside);
  fs::create_directories(c / "MON");
  fs::create_directory_symlink(outside, c / "MON" / "DATA");
  Start("");
  ExpectDialog("Messprogramm");
  tmux->SendText("f");
  // The refused file does not stop the run: the second pass still opens its dialog.
  ExpectDialog("Werkzeug");
  tmux->SendKeys({"Escape"});
  // Esc in the second dialog gives 0 in other tests; here the error of the first pass decides the
  // code.
  ExpectExit(1);
  EXPECT_NE(tmux->Capture().find("DATA\\TAGS.TAG liegt ausserhalb des Installationsdirectorys."),
            std::string::npos)
      << tmux->Capture();
  EXPECT_TRUE(fs::is_empty(outside));
  // The program file lies in C:\MON itself, not behind the link, and is still copied.
  EXPECT_EQ(ReadFile(c / "MON" / "MON.EXE"), "monitor program\n");
}

// As root, permission bits do not stop writes: the immutable attribute and a path that runs
// through a file do.
TEST_F(InstallE2E, TargetThatCannotBeWrittenEndsWithOne) {
  struct Case {
    const char* note;
    std::string progdir;
    std::string blockingFile;  // made as a plain file below C:
    std::string immutableDir;  // below C:, "." for the root; made immutable with chattr
    std::string message;
  };
  // The cases fail at different steps: C:\BLOCK is a file, so no folder can be made below it; an
  // immutable root refuses the new folder MON; an immutable MON exists already, so the copy is
  // what fails.
  const Case cases[] = {
      {"path through a file", "\\BLOCK\\MON", "BLOCK", "", "Directory kann nicht erzeugt werden."},
      {"write-protected root", "\\MON", "", ".",
       "Directory kann nicht erzeugt werden, vermutlich wegen Schreibschutz."},
      {"write-protected directory", "\\MON", "", "MON", "MON.EXE kann nicht kopiert werden !"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.note);
    Section monitor = kMonitor;
    monitor.progdir = k.progdir;
    WriteIni({monitor, kTool});
    if (!k.blockingFile.empty()) WriteFile(c / k.blockingFile, "in the way\n");
    fs::path locked;
    if (!k.immutableDir.empty()) {
      locked = c / k.immutableDir;
      fs::create_directories(locked);
      // Where the attribute cannot be set, the case could not fail as expected, so just this case
      // is left out.
      if (!Chattr("+i", locked)) {
        std::cout << "[  SKIPPED ] " << k.note << ": chattr +i is not available here\n";
        continue;
      }
      // Noted for TearDown, in case a failed ASSERT leaves the test while the folder is locked.
      immutable.push_back(locked);
    }
    Start("");
    ExpectDialog("Messprogramm");
    tmux->SendText("f");
    // Unlike the refused link, these errors end the run at once, without a second dialog.
    ExpectExit(1);
    EXPECT_NE(tmux->Capture().find(k.message), std::string::npos) << tmux->Capture();
    if (!locked.empty()) {
      // Unlocked before the removal below, which throws on a folder it cannot delete; the next
      // case also needs a writable C:.
      EXPECT_TRUE(Chattr("-i", locked));
      immutable.pop_back();
    }
    fs::remove_all(c / "MON");
    fs::remove_all(c / "BLOCK");
  }
}

}  // namespace
