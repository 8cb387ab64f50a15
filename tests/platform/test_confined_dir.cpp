/*
 * Checks that work below a base directory cannot be led outside it by links or parent steps, and
 * that replacing a file swaps in the whole new content or leaves no trace. A ConfinedDir is opened
 * on the base, then enters a relative DOS path, optionally making folders, and reports through
 * LedOut whether a refusal was due to leaving the base. A DosFile writes to a temporary beside the
 * target, and Commit renames it into place. Temporaries carry the writer's process id in their
 * name, which lets a later write of the same name recognise and clear leftovers.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/confined_dir.h"
#include "platform/replacing_temps.h"
#include "tests/platform/test_dos_fixture.h"

namespace {

namespace err = host::dos_error;

// The base C:\INST; D: lies outside it.
class ConfinedDirTest : public dostest::DosTree {
 protected:
  void SetUp() override {
    DosTree::SetUp();
    Mkdir(C("INST/SUB"));
    Mkdir(D("OUT"));
    Write(C("INST/FILE"), "f");
    Link(D("OUT"), "INST/OUTLINK");
    // The target is never created, so making a folder through this link would show up as D:\GONE.
    Link(D("GONE"), "INST/DANGLING");
    Link("SUB", "INST/INLINK");
    // Counted from INST/SUB, three steps up reach the directory that holds the drives, so
    // SUB\UP\OUT leads to D:\OUT.
    Link("../../../d", "INST/SUB/UP");
  }
  void TearDown() override {
    // The hooks outlive the test object; without the reset a switched-off kernel lookup would
    // carry over into later tests.
    host::ConfinedHooks() = {};
    DosTree::TearDown();
  }
  void Link(const std::string& to, const std::string& at) {
    ASSERT_EQ(symlink(to.c_str(), C(at).c_str()), 0);
  }
};

TEST_F(ConfinedDirTest, LinksThatLeadOutAreRefusedAndNothingIsMadeOutside) {
  struct Case {
    const char* dir;
    bool make;
    int rc;
    // A missing folder and a forbidden one return the same error, so only this flag tells them
    // apart. Parent steps count as leading out even where they would end in the base, as in
    // SUB\..\.
    bool ledOut;
    int rcWithoutKernelHelp;  // every link refused
  } cases[] = {
      {"", false, err::kOk, false, err::kOk},
      {"SUB\\", false, err::kOk, false, err::kOk},
      {"sub\\.\\", false, err::kOk, false, err::kOk},
      {"NEW\\DEEP\\", true, err::kOk, false, err::kOk},
      {"MISSING\\", false, err::kPathNotFound, false, err::kPathNotFound},
      {"FILE\\", true, err::kPathNotFound, false, err::kPathNotFound},
      {"OUTLINK\\", false, err::kPathNotFound, true, err::kPathNotFound},
      {"OUTLINK\\NEW\\", true, err::kPathNotFound, true, err::kPathNotFound},
      {"DANGLING\\", true, err::kPathNotFound, true, err::kPathNotFound},
      {"SUB\\UP\\OUT\\", false, err::kPathNotFound, true, err::kPathNotFound},
      {"..\\", false, err::kPathNotFound, true, err::kPathNotFound},
      {"SUB\\..\\", false, err::kPathNotFound, true, err::kPathNotFound},
      {"INLINK\\", false, err::kOk, false, err::kPathNotFound},
  };
  // The second round meets the tree the first one left, so NEW\DEEP exists by then and making it
  // must still succeed.
  for (const bool kernelHelp : {true, false}) {
    host::ConfinedHooks().beneathLookup = kernelHelp;
    for (const Case& c : cases) {
      host::ConfinedDir dir;
      ASSERT_EQ(dir.Open("C:\\INST"), err::kOk);
      const int want = kernelHelp ? c.rc : c.rcWithoutKernelHelp;
      EXPECT_EQ(dir.Enter(c.dir, c.make), want) << c.dir << " kernel help " << kernelHelp;
      // The codes differ only for INLINK without kernel help: kOk becomes kPathNotFound. That link
      // stays inside, but the fallback refuses it like any other link and reports it as leading
      // out.
      EXPECT_EQ(dir.LedOut(), c.ledOut || (want != c.rc)) << c.dir << " kernel help " << kernelHelp;
    }
    EXPECT_EQ(Entries(D("OUT")), std::vector<std::string>{});
    EXPECT_FALSE(std::filesystem::exists(D("GONE")));
  }
  EXPECT_TRUE(std::filesystem::is_directory(C("INST/NEW/DEEP")));
}

TEST_F(ConfinedDirTest, ReplacingFileGoesIntoTheFolderEntered) {
  Write(C("INST/SUB/OLD.TXT"), "old");
  host::ConfinedDir dir;
  ASSERT_EQ(dir.Open("C:\\INST"), err::kOk);
  ASSERT_EQ(dir.Enter("SUB\\", false), err::kOk);
  host::DosFile f;
  ASSERT_EQ(f.CreateReplacingIn(dir, "old.txt"),
            err::kOk);  // the existing entry, whatever the case
  ASSERT_EQ(f.Write("new"), err::kOk);
  ASSERT_EQ(f.Commit(), err::kOk);
  EXPECT_EQ(Read(C("INST/SUB/OLD.TXT")), "new");
  // One entry besides UP shows that neither a second file in lower case nor a temporary was left
  // behind.
  EXPECT_EQ(Entries(C("INST/SUB")), (std::vector<std::string>{"OLD.TXT", "UP"}));
  // A wildcard is not accepted as the name of a file to create.
  EXPECT_EQ(f.CreateReplacingIn(dir, "*.TXT"), err::kPathNotFound);
}

// A slip once let the commit rename over a directory that took the name meanwhile.
TEST_F(ConfinedDirTest, CommitOntoANameThatBecameAFullDirectoryFailsAndLeavesNoTemporary) {
  Write(C("INST/A.TXT"), "old");
  host::DosFile f;
  ASSERT_EQ(f.CreateReplacing("C:\\INST\\A.TXT"), err::kOk);
  ASSERT_EQ(f.Write("new"), err::kOk);
  // The swap happens between opening and commit, so a check made only at opening would miss it.
  std::filesystem::remove(C("INST/A.TXT"));
  Write(C("INST/A.TXT/KEPT.TXT"), "kept");
  EXPECT_EQ(f.Commit(), err::kAccessDenied);
  EXPECT_EQ(Read(C("INST/A.TXT/KEPT.TXT")), "kept");
  // The temporary must not have been moved into the directory either; the next check covers the
  // folder beside it.
  EXPECT_EQ(Entries(C("INST/A.TXT")), std::vector<std::string>{"KEPT.TXT"});
  EXPECT_EQ(Entries(C("INST")),
            (std::vector<std::string>{"A.TXT", "DANGLING", "FILE", "INLINK", "OUTLINK", "SUB"}));
}

// Returns the id of a process that has ended. The child leaves by _exit, so it runs no exit
// handlers and flushes no buffers inherited from the test. The wait is needed because an unreaped
// child still counts as an existing process.
pid_t GonePid() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

// The pattern is a dot, the name, a dot, the process id, a hyphen, a number and ".new", with
// nothing after it. So .MON.EXE.7-15.new belongs to process 7, while id 0 and an id too large for
// pid_t are refused.
TEST(ReplacingTemps, OnlyExactlyOurPatternCounts) {
  struct Case {
    const char* entry;
    bool ours;
    pid_t pid;
  } cases[] = {
      {".MON.EXE.123-0.new", true, 123},    {".MON.EXE.7-15.new", true, 7},
      {".MON.EXE.123-0.new.bak", false, 0}, {".MON.EXE.123-.new", false, 0},
      {".MON.EXE.-0.new", false, 0},        {".MON.EXE.12a-0.new", false, 0},
      {"MON.EXE.123-0.new", false, 0},      {".MON.EXE123-0.new", false, 0},
      {".MON.EXE.1.2-0.new", false, 0},     {".XMON.EXE.123-0.new", false, 0},
      {".MON.EXE.0-0.new", false, 0},       {".MON.EXE.99999999999-0.new", false, 0},
  };
  for (const Case& c : cases) {
    pid_t pid = 0;
    EXPECT_EQ(host::IsReplacingTempOf(c.entry, "MON.EXE", pid), c.ours) << c.entry;
    if (c.ours) {
      EXPECT_EQ(pid, c.pid) << c.entry;
    }
  }
}

// A copy killed with SIGKILL left its temporary for good; the next write of the name clears
// it, and only it.
TEST_F(ConfinedDirTest, LeftoverTemporariesOfTheNameAreRemovedAndLookAlikesStay) {
  const pid_t gone = GonePid();
  const std::string left = host::ReplacingTempName("MON.EXE", gone, 0);
  const std::string stays[] = {
      host::ReplacingTempName("MON.EXE", getpid(), 7),  // a file this process writes now
      host::ReplacingTempName("MON.EXE", 1, 0),         // a running process's
      host::ReplacingTempName("TOOL.EXE", gone, 0),     // another name's
      left + ".bak",
      "." + std::string("MON.EXE.") + std::to_string(gone) + "-x.new",
  };
  Write(C("INST/" + left), "half");
  for (const std::string& name : stays) Write(C("INST/" + name), "stays");
  // These two names match the pattern and an ended process, yet stay, since only regular files are
  // cleared.
  const std::string asDir = host::ReplacingTempName("MON.EXE", gone, 1);
  const std::string asLink = host::ReplacingTempName("MON.EXE", gone, 2);
  Mkdir(C("INST/" + asDir));
  Link(D("OUT"), "INST/" + asLink);
  const std::string otherUser = host::ReplacingTempName("MON.EXE", gone, 3);
  Write(C("INST/" + otherUser), "theirs");
  // Only root can give the file to another user. Otherwise it remains our own, and the check on it
  // below is skipped.
  const bool chowned = geteuid() == 0 && chown(C("INST/" + otherUser).c_str(), 65534, 65534) == 0;

  host::DosFile f;
  ASSERT_EQ(f.CreateReplacing("C:\\INST\\MON.EXE"), err::kOk);
  ASSERT_EQ(f.Write("whole"), err::kOk);
  ASSERT_EQ(f.Commit(), err::kOk);

  EXPECT_FALSE(std::filesystem::exists(C("INST/" + left)));
  for (const std::string& name : stays) EXPECT_EQ(Read(C("INST/" + name)), "stays") << name;
  EXPECT_TRUE(std::filesystem::is_directory(C("INST/" + asDir)));
  // is_symlink looks at the link itself, not at the directory it points to.
  EXPECT_TRUE(std::filesystem::is_symlink(C("INST/" + asLink)));
  if (chowned) {
    EXPECT_EQ(Read(C("INST/" + otherUser)), "theirs");
  }
  EXPECT_EQ(Read(C("INST/MON.EXE")), "whole");
}

}  // namespace
