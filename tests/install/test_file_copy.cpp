/*
 * Checks how directories are created and files copied from the distribution on drive A: to the
 * installation on C:, including the ways this can fail. ForceDirs is tested on its own; the copy
 * tests mostly go through CopyFileSet, which copies the files matching an item and, for programs,
 * also handles their batch files. Failures come in three forms: IoFailure when writing breaks off,
 * InstallStop with code 1 when a target cannot be made, and an entry in refusedItems when a path
 * leads out of the installation. Several tests therefore also look at what must be left untouched.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "install/file_copy.h"
#include "install/force_dirs.h"
#include "install/install_errors.h"
#include "install_test_support.h"
#include "platform/confined_dir.h"
#include "platform/dos_time.h"

namespace {

using insttest::InstallTest;

// The parent is empty when the path sits directly below a root or the current directory, which
// means nothing has to be created first. "C:A\B" is relative to the current directory of C:, so
// its parent is "C:A" without a backslash.
TEST(InstallForceDirs, RootsAndParents) {
  const struct {
    std::string path;
    bool root;
    std::string parent;
  } cases[] = {
      {"", true, ""},
      {"\\", true, ""},
      {"C:", true, ""},
      {"C:\\", true, ""},
      {"BIN", false, ""},
      {"C:BIN", false, ""},
      {"\\BIN", false, ""},
      {"C:\\BIN", false, ""},
      {"C:\\MON\\DATA", false, "C:\\MON"},
      {"BIN\\SUB", false, "BIN"},
      {"C:A\\B", false, "C:A"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(inst::IsDriveRoot(c.path), c.root) << c.path;
    if (!c.root) {
      EXPECT_EQ(inst::ParentDir(c.path), c.parent) << c.path;
    }
  }
}

class ForceDirsTest : public InstallTest {};

// Missing parents are created on the way and a closing backslash is accepted. Relative paths start
// from the current directory, hence the change to C:\MON before BIN and A\B. Roots need no work
// and must not raise an error.
TEST_F(ForceDirsTest, CreatesNestedAndShortRelativeDirectories) {
  ASSERT_EQ(host::SetCurrentDrive('C'), 0);
  inst::ForceDirs("C:\\MON\\DATA\\SUB", false);
  EXPECT_TRUE(std::filesystem::is_directory(C("MON/DATA/SUB")));
  ASSERT_EQ(host::ChangeDir("C:\\MON"), 0);
  inst::ForceDirs("BIN\\", false);
  EXPECT_TRUE(std::filesystem::is_directory(C("MON/BIN")));
  inst::ForceDirs("A\\B\\", false);
  EXPECT_TRUE(std::filesystem::is_directory(C("MON/A/B")));
  for (const char* root : {"C:", "C:\\", "\\"})
    EXPECT_NO_THROW(inst::ForceDirs(root, false)) << root;
}

TEST_F(ForceDirsTest, FailureWritesTheMessageAndEndsWithCodeOne) {
  // A plain file stands where a parent directory is needed, so SUB can never be created below it.
  Write(C("FILE"), "not a directory");
  ASSERT_EQ(host::SetCurrentDrive('C'), 0);
  try {
    inst::ForceDirs("C:\\FILE\\SUB", true);
    FAIL() << "no stop";
  } catch (const inst::InstallStop& stop) {
    EXPECT_EQ(stop.code, 1);
  }
  EXPECT_TRUE(OnScreen("Directory can not be created."));
}

class CopyTest : public InstallTest {
 protected:
  void SetUp() override {
    InstallTest::SetUp();
    Mkdir(C("MON"));
    PrepareInstall("C:\\MON");
    ASSERT_EQ(host::SetCurrentDrive('C'), 0);
    // Items with a subdirectory are copied to a relative target such as BIN\T.CFG, so the
    // installation directory has to be the current one.
    ASSERT_EQ(host::ChangeDir("C:\\MON"), 0);
  }
  // A packed DOS time counts seconds in steps of two. 42 is even and survives the round trip
  // exactly; 43 would not.
  static uint32_t Stamp() {
    host::DateTime t{};
    t.year = 1999;
    t.month = 12;
    t.day = 31;
    t.hour = 23;
    t.minute = 58;
    t.second = 42;
    return host::PackDosTime(t);
  }
  // A failed query is reported with the path and gives 0, so the comparison in the caller fails as
  // well.
  static uint32_t StampOf(const std::string& dosPath) {
    uint32_t stamp = 0;
    EXPECT_EQ(host::GetFileTime(dosPath, stamp), 0) << dosPath;
    return stamp;
  }
  static uint8_t AttrOf(const std::string& dosPath) {
    uint8_t attr = 0;
    EXPECT_EQ(host::GetFileAttr(dosPath, attr), 0) << dosPath;
    return attr;
  }
};

TEST_F(CopyTest, CopiesPlainFilesKeepingTheStampAndReplacingReadOnlyCopies) {
  Write(A("MON.EXE"), "program");
  Write(A("TOOL.EXE"), std::string(inst::kCopyBufferSize, 't'));  // one full block, one empty read
  // Two full blocks and a rest of 5 bytes, which covers the short last read.
  Write(A("BIG.EXE"), std::string(inst::kCopyBufferSize * 2 + 5, 'b'));
  Write(A(".HIDDEN.EXE"), "hidden");
  // Its name matches *.EXE, but a directory is not a file to copy.
  Mkdir(A("DIR.EXE"));
  ASSERT_EQ(host::SetFileTime("A:\\MON.EXE", Stamp()), 0);
  ASSERT_EQ(host::SetFileAttr("A:\\TOOL.EXE", host::dos_attr::kReadOnly), 0);
  // Longer than the new content, so a copy that overwrote without shortening would leave a tail.
  // Being read-only, it also must not stop the replacement.
  Write(C("MON/MON.EXE"), "old version, longer than the new one");
  ASSERT_EQ(host::SetFileAttr("C:\\MON\\MON.EXE", host::dos_attr::kReadOnly), 0);

  // The last argument marks the files as programs, which is why batch file names are worked out
  // along the way. TOOL.EXE is handled last, so its name is the one that remains.
  inst::CopyFileSet(St(), "*.EXE", true);

  EXPECT_EQ(Read(C("MON/MON.EXE")), "program");
  EXPECT_EQ(StampOf("C:\\MON\\MON.EXE"), Stamp());
  EXPECT_EQ(AttrOf("C:\\MON\\MON.EXE") & host::dos_attr::kReadOnly, 0);
  EXPECT_EQ(Read(C("MON/TOOL.EXE")), Read(A("TOOL.EXE")));
  // The source is read-only, as on a protected distribution, but the copy must not inherit that.
  EXPECT_EQ(AttrOf("C:\\MON\\TOOL.EXE") & host::dos_attr::kReadOnly, 0);
  EXPECT_EQ(Read(C("MON/BIG.EXE")), Read(A("BIG.EXE")));
  EXPECT_FALSE(Exists(C("MON/.HIDDEN.EXE")));
  EXPECT_FALSE(Exists(C("MON/DIR.EXE")));
  EXPECT_TRUE(OnScreen("A:\\MON.EXE -> C:\\MON\\MON.EXE"));
  // Each program counts: its batch file name is set, none is written without MakeBatch.
  EXPECT_EQ(St().pass.BatchName, "TOOL.BAT");
}

TEST_F(CopyTest, ProgramsGetTheirBatchFilesWhenAsked) {
  Write(A("MON.EXE"), "m");
  Write(A("TOOL.EXE"), "t");
  Mkdir(C("BIN"));
  St().pass.MakeBatch = true;
  St().pass.PathValue = "C:\\BIN";
  // One name for two programs: MON.EXE takes M.BAT and TOOL.EXE, finding the list used up, gets
  // TOOL.BAT.
  St().ini.BATNAME = "M.BAT";
  St().pass.ProgramName = "*.EXE";
  inst::CopyFileSet(St(), "*.EXE", true);
  EXPECT_EQ(Read(C("BIN/M.BAT")), "@C:\\MON\\MON.EXE %1 %2 %3 %4 %5 %6 %7 %8 %9\r\n");
  EXPECT_EQ(Read(C("BIN/TOOL.BAT")), "@C:\\MON\\TOOL.EXE %1 %2 %3 %4 %5 %6 %7 %8 %9\r\n");
}

// Neither DATA nor BIN exists below C:\MON at first, so the copy has to create them. The message
// shows the target in its relative form.
TEST_F(CopyTest, SubdirectoryItemsGoIntoTheSameSubdirectory) {
  Write(A("DATA/ONE.DAT"), "1");
  Write(A("BIN/T.CFG"), "2");
  inst::CopyFileSet(St(), "DATA\\*.DAT", false);
  inst::CopyFileSet(St(), "BIN\\T.CFG", false);
  EXPECT_EQ(Read(C("MON/DATA/ONE.DAT")), "1");
  EXPECT_EQ(Read(C("MON/BIN/T.CFG")), "2");
  EXPECT_TRUE(OnScreen("A:\\BIN\\T.CFG -> BIN\\T.CFG"));
}

TEST_F(CopyTest, IntoTheDistributionItselfOnlyListsTheNames) {
  Write(A("MON.EXE"), "program");
  Write(A("DATA/ONE.DAT"), "data");
  ASSERT_EQ(host::SetCurrentDrive('A'), 0);
  ASSERT_EQ(host::ChangeDir("A:\\"), 0);
  // Replaces the target set in SetUp, so that source and target are the same files. Nothing may be
  // copied then, and the arrow of a copy message must not appear.
  PrepareInstall("A:");
  inst::CopyFileSet(St(), "MON.EXE", true);
  inst::CopyFileSet(St(), "DATA\\ONE.DAT", false);
  EXPECT_EQ(Read(A("MON.EXE")), "program");
  EXPECT_EQ(Read(A("DATA/ONE.DAT")), "data");
  EXPECT_FALSE(OnScreen("->"));
}

// The fault a user met: on a full disk a cut MONITOR.EXE took the older copy's place.
TEST_F(CopyTest, ShortWriteIsADiskFullErrorThatKeepsTheOlderFileAndNoTemporaryFile) {
  Write(A("MONITOR.EXE"), std::string(200000, 'n'));
  // Run with and without an older copy, since a failed write must restore neither more nor less
  // than what was there.
  for (const bool older : {true, false}) {
    std::filesystem::remove(C("MON/MONITOR.EXE"));
    if (older) Write(C("MON/MONITOR.EXE"), "older copy");
    size_t room = 61440;  // the disk takes this much, then nothing
    // Stands in for the disk and returns how many bytes it took; a count below the block size
    // means the disk is full. The block that crosses 61440 bytes is taken in part and later ones
    // not at all. It refers to room, which ends with this round, so each round installs its own
    // writer.
    inst::TheFileCopy().writer = [&room](host::DosFile& target, std::string_view block) {
      const std::string_view part = block.substr(0, std::min(room, block.size()));
      room -= part.size();
      return target.Write(part) == 0 ? part.size() : 0;
    };
    try {
      inst::CopyFileSet(St(), "MONITOR.EXE", true);
      ADD_FAILURE() << "no error";
    } catch (const inst::IoFailure& failure) {
      EXPECT_EQ(failure.code, host::dos_error::kDiskWriteError);
      // The error names the final target, the name a user knows, and not a temporary one.
      EXPECT_EQ(failure.file, "C:\\MON\\MONITOR.EXE");
    }
    if (older) {
      EXPECT_EQ(Read(C("MON/MONITOR.EXE")), "older copy");
    }
    // Compares the whole directory, so a temporary file left behind would show as an extra entry.
    EXPECT_EQ(Entries(C("MON")),
              older ? std::vector<std::string>{"MONITOR.EXE"} : std::vector<std::string>{});
  }
}

// The fault a user met: a target that linked to a file outside every drive was written
// through the link, its mode and date changed.
TEST_F(CopyTest, SymlinkedTargetsAreReplacedAndWhatTheyLinkToStaysAsItWas) {
  Write(A("MON.EXE"), "program");
  Mkdir(C("BIN"));
  const std::string outside = base_ + "/outside.txt";
  Write(outside, "not for the installer");
  // Read-only mode and a fixed old date make later changes visible: a write through the link would
  // alter the date, and clearing the read-only attribute would alter the mode.
  ASSERT_EQ(chmod(outside.c_str(), 0444), 0);
  const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, outside.c_str(), old, 0), 0);
  // Both kinds of target are links here, the program and its batch file, because each is written
  // by its own code.
  ASSERT_EQ(symlink(outside.c_str(), C("MON/MON.EXE").c_str()), 0);
  ASSERT_EQ(symlink(outside.c_str(), C("BIN/MON.BAT").c_str()), 0);
  St().pass.MakeBatch = true;
  St().pass.PathValue = "C:\\BIN";
  St().pass.ProgramName = "MON.EXE";

  inst::CopyFileSet(St(), "MON.EXE", true);

  for (const std::string& target : {C("MON/MON.EXE"), C("BIN/MON.BAT")}) {
    struct stat st {};
    // lstat looks at the entry itself; stat would follow a remaining link and report a regular
    // file either way.
    ASSERT_EQ(lstat(target.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << target;
  }
  EXPECT_EQ(Read(C("MON/MON.EXE")), "program");
  EXPECT_EQ(Read(C("BIN/MON.BAT")), "@C:\\MON\\MON.EXE %1 %2 %3 %4 %5 %6 %7 %8 %9\r\n");
  EXPECT_EQ(Read(outside), "not for the installer");
  struct stat st {};
  ASSERT_EQ(stat(outside.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0444u);
  EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
}

// The fault a user met: C:\MON\DATA linked to a folder outside, and the data files were
// written there.
TEST_F(CopyTest, FolderLinkedOutOfTheInstallationIsRefusedAndNothingIsWrittenOutside) {
  Write(A("DATA/ONE.DAT"), "1");
  Write(A("DATA/SUB/TWO.DAT"), "2");
  Write(A("MON.EXE"), "m");
  const std::string outside = base_ + "/outside";
  Mkdir(outside);
  ASSERT_EQ(symlink(outside.c_str(), C("MON/DATA").c_str()), 0);
  Mkdir(C("BIN"));
  ASSERT_EQ(symlink(outside.c_str(), C("BIN/LNK").c_str()), 0);
  St().pass.MakeBatch = true;
  St().pass.PathValue = "C:\\BIN";
  // A name with a directory part leads the batch file through the link BIN\LNK, the third way out
  // besides the two DATA items.
  St().ini.BATNAME = "LNK\\M.BAT";
  St().pass.ProgramName = "MON.EXE";
  St().options.english = true;
  // The check has two ways of looking up a path, with and without help from the kernel; both must
  // refuse the same items with the same words.
  for (const bool kernelHelp : {true, false}) {
    host::ConfinedHooks().beneathLookup = kernelHelp;
    St().run.refusedItems.clear();
    // Back to the start of BATNAME. Otherwise the second round would find the list used up and
    // write MON.BAT instead of trying LNK\M.BAT.
    St().pass.batNameCursor = 1;
    inst::CopyFileSet(St(), "DATA\\*.DAT", false);
    inst::CopyFileSet(St(), "DATA\\SUB\\TWO.DAT", false);
    inst::CopyFileSet(St(), "MON.EXE", true);
    EXPECT_EQ(Entries(outside), std::vector<std::string>{}) << kernelHelp;
    // A refusal is noted and the run goes on: MON.EXE is copied although its batch file is turned
    // down.
    EXPECT_EQ(
        St().run.refusedItems,
        (std::vector<std::string>{"DATA\\*.DAT lies outside the installation directory.",
                                  "DATA\\SUB\\TWO.DAT lies outside the installation directory.",
                                  "LNK\\M.BAT lies outside the installation directory."}))
        << kernelHelp;
  }
  // The hooks are global, so later tests would otherwise run without the kernel lookup.
  host::ConfinedHooks() = {};
  EXPECT_EQ(Read(C("MON/MON.EXE")), "m");
  EXPECT_FALSE(OnScreen("A:\\DATA\\ONE.DAT ->"));
}

TEST_F(CopyTest, FullDeviceIsADiskFullError) {
  // On Linux this device fails writes with "no space left", which gives a real full disk without
  // filling one.
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  // Ten bytes more than a block, so the rest may still sit in a buffer when CopyBlocks returns;
  // hence the Flush below.
  Write(A("MON.EXE"), std::string(inst::kCopyBufferSize + 10, 'm'));
  host::DosFile source, target;
  ASSERT_EQ(source.OpenRead("A:\\MON.EXE"), 0);
  // Makes /dev reachable as drive F:, so that the DOS path F:\FULL names the device. The reset
  // makes the new drive take effect.
  setenv("DOSDRIVE_F", "/dev", 1);
  host::ResetDosFiles();
  ASSERT_EQ(target.Create("F:\\FULL"), 0);
  try {
    inst::CopyBlocks(source, target, "F:\\FULL");
    // Buffered bytes may reach the device only when they are handed over.
    inst::CheckIo(target.Flush(), "F:\\FULL");
    FAIL() << "no error";
  } catch (const inst::IoFailure& failure) {
    EXPECT_EQ(failure.code, host::dos_error::kDiskWriteError);
  }
}

TEST_F(CopyTest, TargetThatCannotBeCreatedEndsWithCodeOne) {
  Write(A("MON.EXE"), "m");
  // A file cannot take the place of a directory, so the target fails before any data counts. That
  // is an InstallStop with a message and one bell, not an IoFailure as for a full disk.
  Mkdir(C("MON/MON.EXE"));  // a directory in the way
  try {
    inst::CopyFileSet(St(), "MON.EXE", true);
    FAIL() << "no stop";
  } catch (const inst::InstallStop& stop) {
    EXPECT_EQ(stop.code, 1);
  }
  EXPECT_TRUE(OnScreen("MON.EXE kann nicht kopiert werden !"));
  EXPECT_EQ(host::ActiveScreen().bellCount, 1u);
}

}  // namespace
