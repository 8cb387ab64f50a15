/*
 * Runs the installer's search for an installed copy, and its choice whether to replace that copy,
 * on host directories that stand in for DOS drives. Both functions work on the shared state behind
 * St(): a test fills in the program name, last drive and proposed directory, calls the function,
 * then reads the result from the same state or from the returned key. The search first tries the
 * proposed directory on the drives and walks the directory trees only if that fails.
 */
#include <gtest/gtest.h>

#include "install/version_search.h"
#include "install_test_support.h"
#include "platform/dos_time.h"
#include "platform/keys.h"
#include "tests/support/scripted_input.h"

namespace {

using insttest::InstallTest;

class VersionSearchTest : public InstallTest {
 protected:
  void SetUp() override {
    // The base set-up comes first, so nothing it does to the state can overwrite the two values
    // set below.
    InstallTest::SetUp();
    St().run.LastDrive = 'D';
    St().pass.ProgramName = "MON.EXE";
  }
  static uint32_t Stamp(int year, int month, int day, int hour) {
    host::DateTime t{};
    t.year = year;
    t.month = month;
    t.day = day;
    t.hour = hour;
    return host::PackDosTime(t);
  }
  // Both paths must name the same file: the host path creates it, the DOS path stamps it. The
  // stamp comes last because writing sets a new modification time.
  void Program(const std::string& dosPath, const std::string& hostPath, uint32_t stamp,
               size_t size) {
    Write(hostPath, std::string(size, 'x'));
    ASSERT_EQ(host::SetFileTime(dosPath, stamp), 0);
  }
};

TEST_F(VersionSearchTest, QuickTestFindsTheProposedDirectoryOnAnyDrive) {
  Write(D("MON/MON.EXE"));
  // The proposed directory carries no drive letter; the search reports the drive separately in
  // TargetDrive, here D.
  St().pass.OldDir = ":\\MON";
  inst::SearchOldVersion(St());
  EXPECT_TRUE(St().pass.OldVersionFound);
  EXPECT_EQ(St().pass.TargetDrive, 'D');
  EXPECT_EQ(St().pass.OldDir, ":\\MON");
  // The tree search shows this message, so its absence proves that the quick test alone found the
  // copy.
  EXPECT_FALSE(OnScreen("Einen Moment bitte"));
}

TEST_F(VersionSearchTest, TreeSearchFindsTheFirstDirectoryDepthFirst) {
  Mkdir(C("AAA/EMPTY"));
  Write(C("AAA/DEEP/MON.EXE"));
  // ZZZ lies higher than AAA\DEEP, so a search by levels would report it first.
  Write(C("ZZZ/MON.EXE"));
  Write(C("MON.EXE"));  // the root is listed but not tested
  St().pass.OldDir = ":\\MON";
  inst::SearchOldVersion(St());
  EXPECT_TRUE(St().pass.OldVersionFound);
  EXPECT_EQ(St().pass.TargetDrive, 'C');
  EXPECT_EQ(St().pass.OldDir, ":\\AAA\\DEEP");
  EXPECT_TRUE(OnScreen(" Einen Moment bitte, ich suche nach einer alten Version."));
}

TEST_F(VersionSearchTest, TreeSearchNeverEntersASymlinkedDirectory) {
  Mkdir(C("LOOP"));
  // Following this link would give \LOOP\BACK\LOOP\BACK and so on without end.
  std::filesystem::create_directory_symlink(C(), C("LOOP/BACK"));  // a loop to the root
  Write(A("ELSE/MON.EXE"));
  std::filesystem::create_directory_symlink(A("ELSE"), C("LINK"));  // the program behind a link
  St().pass.OldDir = ":\\NOWHERE";
  St().options.english = true;
  inst::SearchOldVersion(St());
  EXPECT_FALSE(St().pass.OldVersionFound);
  // A failed search leaves the proposed directory as it was.
  EXPECT_EQ(St().pass.OldDir, ":\\NOWHERE");
  EXPECT_TRUE(OnScreen(" Just a moment please, I'm searching for an old Version."));
}

TEST_F(VersionSearchTest, F10OrTerminationStopsTheTreeSearch) {
  Write(C("AAA/MON.EXE"));
  for (bool byKey : {true, false}) {
    // The reset discards what SetUp stored, so drive and program name are set again in each round.
    inst::ResetInstaller();
    St().run.LastDrive = 'D';
    St().pass.ProgramName = "MON.EXE";
    St().pass.OldDir = ":\\MON";
    tk::ResetInput();
    host::ClearTerminationRequest();
    if (byKey) {
      hosttest::ScriptKeys({keys::kF10});
    } else {
      host::RequestTermination();
    }
    inst::SearchOldVersion(St());
    EXPECT_FALSE(St().pass.OldVersionFound) << byKey;
  }
  host::ClearTerminationRequest();
  tk::ResetInput();
  // With key and request cleared, the same tree yields the program, so the stops above were what
  // prevented the find.
  inst::SearchOldVersion(St());
  EXPECT_TRUE(St().pass.OldVersionFound);
}

TEST_F(VersionSearchTest, ReplaceDecisionByStampAndSize) {
  const uint32_t earlier = Stamp(2001, 3, 4, 10), later = Stamp(2003, 1, 1, 9);
  const struct {
    bool update;
    uint32_t installed;
    size_t installedSize;
    uint16_t key;
  } cases[] = {
      {false, later, 100, 'f'},  // REPLACE: wherever it is installed
      {false, earlier, 50, 'f'},
      {true, earlier, 100, 'f'},                // UPDATE: older
      {true, later, 100, 27},                   // newer
      {true, Stamp(2002, 6, 1, 12), 100, 27},   // equal stamp and size
      {true, Stamp(2002, 6, 1, 12), 99, 'f'},   // equal stamp, other size
      {true, Stamp(2002, 6, 1, 11), 100, 'f'},  // older by the time of day alone
  };
  for (const auto& c : cases) {
    // The source stays at 12:00 with 100 bytes while the installed copy varies. With update set, a
    // copy of 12:00 and 99 bytes gives 'f', one of 100 bytes gives 27.
    Program("A:\\MON.EXE", A("MON.EXE"), Stamp(2002, 6, 1, 12), 100);
    Program("C:\\MON\\MON.EXE", C("MON/MON.EXE"), c.installed, c.installedSize);
    PrepareInstall("C:\\MON");
    St().options.update = c.update;
    EXPECT_EQ(inst::ReplaceDecision(St()), c.key)
        << c.update << " " << c.installed << " " << c.installedSize;
  }
}

TEST_F(VersionSearchTest, ReplaceDecisionWithoutAnInstalledCopyOrIntoTheSource) {
  Write(A("MON.EXE"), "x");
  PrepareInstall("C:\\MON");
  EXPECT_EQ(inst::ReplaceDecision(St()), 27);
  // Here the target is the source directory, so the installed copy and the source are one file.
  PrepareInstall("A:");
  EXPECT_EQ(inst::ReplaceDecision(St()), 27);
}

}  // namespace
