/*
 * Checks how DOS paths turn into host paths and back, using real files and folders that the tests
 * create through the DosTree fixture. ResolvePath, ExpandPath and HostToDosPath depend on
 * process-wide state: the drive map, a current directory for each drive, the current drive and the
 * working directory of the process. Tests that alter the environment or call chdir run
 * ResetDosFiles before they look at the result, since that call builds the state anew. SplitPath
 * is tested without the fixture because it works on the text alone.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/platform/test_dos_fixture.h"

namespace {

using dostest::DosTree;
namespace err = host::dos_error;

using DosPaths = DosTree;

// A path without a drive letter goes to the current drive, here C:. In the fourth case DATA is
// entered, "." stays there, ".." goes back to the root and DATA is entered again. "C:" alone means
// the current directory of that drive, which is still its root.
TEST_F(DosPaths, ComponentsResolveIgnoringCase) {
  Write(C("Data/Report.txt"), "r");
  Write(C("Program Files/Tool.exe"), "t");
  struct Case {
    const char* dos;
    std::string host;
  } cases[] = {
      {"C:\\DATA\\REPORT.TXT", C("Data/Report.txt")},
      {"c:\\data\\report.txt", C("Data/Report.txt")},
      {"C:/Data/Report.txt", C("Data/Report.txt")},
      {"\\DATA\\.\\..\\DATA\\REPORT.TXT", C("Data/Report.txt")},
      {"C:\\..\\..\\DATA", C("Data")},                               // ".." stops at the root
      {"C:\\program files\\TOOL.EXE", C("Program Files/Tool.exe")},  // long names as well
      {"C:\\PROG~4E1\\TOOL.EXE", C("Program Files/Tool.exe")},       // or by alias
      {"C:\\", C()},
      {"C:", C()},
  };
  for (const Case& c : cases) {
    host::Resolved r = host::ResolvePath(c.dos);
    EXPECT_EQ(r.error, 0) << c.dos;
    EXPECT_EQ(r.hostPath, c.host) << c.dos;
  }
}

// Needs a host file system that tells case apart; otherwise the three writes would land in one
// file. An exact match is taken first, so aBC.txt, which matches none of the three, falls back to
// ABC.TXT.
TEST_F(DosPaths, ExactNameWinsOverOtherCases) {
  Write(C("x/abc.txt"), "lower");
  Write(C("x/ABC.TXT"), "upper");
  Write(C("x/Abc.txt"), "mixed");
  struct Case {
    const char* dos;
    const char* host;
  } cases[] = {
      {"C:\\X\\abc.txt", "abc.txt"},
      {"C:\\X\\ABC.TXT", "ABC.TXT"},
      {"C:\\X\\Abc.txt", "Abc.txt"},
      {"C:\\X\\aBC.txt", "ABC.TXT"},  // no exact match: the entry listed under that name
  };
  for (const Case& c : cases) {
    EXPECT_EQ(host::ResolvePath(c.dos).hostPath, C("x/") + c.host) << c.dos;
  }
}

// With mustExist false only the last part may be missing, so NOPE\X.TXT fails either way because
// its folder is absent. A missing last part gives kFileNotFound, a missing or unusable folder
// before it kPathNotFound.
TEST_F(DosPaths, FailuresNameTheMissingPart) {
  Write(C("file.txt"));
  struct Case {
    const char* dos;
    bool mustExist;
    int error;
  } cases[] = {
      {"C:\\NOPE", true, err::kFileNotFound},
      {"C:\\NOPE\\X.TXT", true, err::kPathNotFound},
      {"C:\\NOPE\\X.TXT", false, err::kPathNotFound},
      {"C:\\FILE.TXT\\X", true, err::kPathNotFound},  // a file is no directory
      {"E:\\X", true, err::kInvalidDrive},
      {"A:\\X", false, err::kInvalidDrive},
      {"C:\\NEW.TXT", false, err::kOk},
      {"C:\\*.TXT", false, err::kPathNotFound},  // no entry is made with a wildcard
      {"C:\\NEW?.TXT", false, err::kPathNotFound},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(host::ResolvePath(c.dos, c.mustExist).error, c.error) << c.dos;
  }
  // A new entry gets its name as written.
  EXPECT_EQ(host::ResolvePath("C:\\New.Txt", false).hostPath, C("New.Txt"));
}

// The steps build on each other: each ChangeDir or SetCurrentDrive leaves state that the later
// checks rely on, so their order matters.
TEST_F(DosPaths, CurrentDirectoriesPerDriveAndTheWorkingDirectory) {
  Mkdir(C("Data/Sub"));
  Mkdir(D("tools"));
  Write(C("plain.txt"));
  EXPECT_EQ(host::CurrentDrive(), 'C');
  EXPECT_EQ(host::CurrentDir(), "C:\\");

  EXPECT_EQ(host::ChangeDir("data\\sub"), err::kOk);
  EXPECT_EQ(host::CurrentDir(), "C:\\DATA\\SUB");
  EXPECT_EQ(Cwd(), C("Data/Sub"));
  // Relative paths start from the current directory, so ".." from Data/Sub is Data.
  EXPECT_EQ(host::ResolvePath("..").hostPath, C("Data"));

  // Another drive's directory changes without moving the working directory.
  EXPECT_EQ(host::ChangeDir("D:\\TOOLS"), err::kOk);
  EXPECT_EQ(host::CurrentDrive(), 'C');
  EXPECT_EQ(host::CurrentDir('D'), "D:\\TOOLS");
  EXPECT_EQ(Cwd(), C("Data/Sub"));
  // Without a backslash after the colon the path is relative to D:'s own directory, TOOLS,
  // although C: is the current drive.
  EXPECT_EQ(host::ResolvePath("D:x.txt", false).hostPath, D("tools/x.txt"));

  // Switching the drive is what moves the working directory, to the folder remembered for D:. C:
  // keeps its own directory for a later return.
  EXPECT_EQ(host::SetCurrentDrive('d'), err::kOk);
  EXPECT_EQ(host::CurrentDrive(), 'D');
  EXPECT_EQ(Cwd(), D("tools"));
  EXPECT_EQ(host::CurrentDir('C'), "C:\\DATA\\SUB");

  // The failing calls cover a file in place of a folder, a missing folder, an empty path and
  // drives without a folder behind them. The last check shows that the failed switches left D:
  // current.
  EXPECT_EQ(host::ChangeDir("C:\\PLAIN.TXT"), err::kPathNotFound);
  EXPECT_EQ(host::ChangeDir("C:\\MISSING"), err::kPathNotFound);
  EXPECT_EQ(host::ChangeDir(""), err::kPathNotFound);
  EXPECT_EQ(host::ChangeDir("E:\\"), err::kInvalidDrive);
  EXPECT_EQ(host::SetCurrentDrive('E'), err::kInvalidDrive);
  EXPECT_EQ(host::SetCurrentDrive('A'), err::kInvalidDrive);  // exists, but holds nothing
  EXPECT_EQ(host::CurrentDrive(), 'D');
}

// Existing and being mapped are separate answers. A: and B: exist without a host folder, while F:
// has a variable but its folder is missing, so it is mapped and does not exist. Lower-case letters
// are accepted and a digit is neither.
TEST_F(DosPaths, DrivesThatExist) {
  setenv("DOSDRIVE_F", (base_ + "/missing").c_str(), 1);
  host::ResetDosFiles();
  struct Case {
    char drive;
    bool exists, mapped;
  } cases[] = {
      {'A', true, false},  {'b', true, false}, {'C', true, true},   {'D', true, true},
      {'E', false, false}, {'F', false, true}, {'1', false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(host::DriveExists(c.drive), c.exists) << c.drive;
    EXPECT_EQ(host::DriveMapped(c.drive), c.mapped) << c.drive;
  }
}

TEST_F(DosPaths, ResetStartsInTheDriveHoldingTheWorkingDirectory) {
  Mkdir(D("Work/deep"));
  setenv("DOSDRIVE_E", D("Work").c_str(), 1);  // nested inside D:; the closer root wins
  // The working directory lies inside both D: and E:. Measured from E:'s root it is E:\DEEP, and
  // D: starts at its own root because it was not chosen.
  ASSERT_EQ(chdir(D("Work/deep").c_str()), 0);
  host::ResetDosFiles();
  EXPECT_EQ(host::CurrentDrive(), 'E');
  EXPECT_EQ(host::CurrentDir(), "E:\\DEEP");
  EXPECT_EQ(host::CurrentDir('D'), "D:\\");

  // Outside every drive: C: at its root, and the working directory goes there.
  ASSERT_EQ(chdir("/"), 0);
  host::ResetDosFiles();
  EXPECT_EQ(host::CurrentDrive(), 'C');
  EXPECT_EQ(host::CurrentDir(), "C:\\");
  EXPECT_EQ(Cwd(), C());
}

// Start-up reads no folder on the way to the working directory, however large; the DOS
// names of the way are listed when first asked for, as they were listed before.
TEST_F(DosPaths, ResetReadsNoFolderOnTheWay) {
  Mkdir(C("Long Folder Name/work/SUB/lower case"));
  for (int i = 0; i < 50; ++i) Write(C("Long Folder Name/file " + std::to_string(i)));
  ASSERT_EQ(chdir(C("Long Folder Name/work/SUB/lower case").c_str()), 0);
  host::ResetDosFiles();
  EXPECT_EQ(host::CurrentDrive(), 'C');
  // Must be checked before CurrentDir is called, because that call is what makes the folders be
  // read.
  EXPECT_EQ(host::TheDosNames().reads, 0u);
  // Four names lie on the way but three reads are enough: the root of C: for "Long Folder Name",
  // that folder for "work", and SUB for "lower case". The two names with spaces get a "~" alias,
  // hence the count of two below.
  const std::string dir = host::CurrentDir();
  // SUB is a valid 8.3 name in upper case: its own form, without reading its folder.
  EXPECT_EQ(host::TheDosNames().reads, 3u);
  // As the listing of every folder on the way gives them.
  EXPECT_EQ(dir, host::HostToDosPath(Cwd()));
  EXPECT_EQ(std::count(dir.begin(), dir.end(), '~'), 2) << dir;
  EXPECT_EQ(host::ExpandPath("x.txt"), dir + "\\X.TXT");
}

TEST_F(DosPaths, WithoutAnyDriveVariableCIsTheHostRoot) {
  dostest::ClearDriveVariables();
  host::ResetDosFiles();
  EXPECT_EQ(host::DriveRoot('C'), "/");
  EXPECT_FALSE(host::DriveMapped('D'));
  EXPECT_EQ(host::CurrentDrive(), 'C');
  Write(base_ + "/Some File.txt");
  std::string dos = host::HostToDosPath(base_ + "/Some File.txt");
  // Only the start is compared; the rest of the name is checked by resolving the DOS path back to
  // the same host file.
  EXPECT_EQ(dos.substr(0, 8), "C:\\TMP\\D");
  EXPECT_EQ(host::ResolvePath(dos).hostPath, base_ + "/Some File.txt");
}

// Expanding does not need the path to exist. Parts that are there take their listed name, such as
// LONG~C2V, and the others are just put in upper case. "..\x\..\y.csv" goes from DATA to the root,
// into x and out again, giving C:\Y.CSV although there is no x. Even A:, with no folder behind it,
// expands.
TEST_F(DosPaths, ExpandGivesTheFullListedForm) {
  Mkdir(C("Data/Long Directory"));
  ASSERT_EQ(host::ChangeDir("C:\\DATA"), 0);
  struct Case {
    const char* dos;
    const char* full;
  } cases[] = {
      {"", "C:\\DATA"},
      {"long directory\\new.txt", "C:\\DATA\\LONG~C2V\\NEW.TXT"},
      {"..\\x\\..\\y.csv", "C:\\Y.CSV"},
      {"\\", "C:\\"},
      {"d:file", "D:\\FILE"},
      {"a:\\dir\\..\\f.txt", "A:\\F.TXT"},
      {"missing\\sub\\f", "C:\\DATA\\MISSING\\SUB\\F"},
  };
  for (const Case& c : cases) EXPECT_EQ(host::ExpandPath(c.dos), c.full) << c.dos;
}

// A host path outside every mapped drive gives an empty string, so callers can tell it from a
// drive root, which keeps its backslash. "." and ".." are worked out before the names are looked
// up.
TEST_F(DosPaths, HostPathsThroughTheMap) {
  Mkdir(C("Data/Long Directory"));
  Mkdir(D("x"));
  struct Case {
    std::string host;
    const char* dos;
  } cases[] = {
      {C(), "C:\\"},
      {C("Data"), "C:\\DATA"},
      {C("Data/Long Directory"), "C:\\DATA\\LONG~C2V"},
      {C("Data/./Long Directory/.."), "C:\\DATA"},
      {D("x/new file"), "D:\\X\\NEW FILE"},  // not there: just upper case
      {base_, ""},
      {"/usr", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(host::HostToDosPath(c.host), c.dos) << c.host;
}

// Joining dir, name and ext gives the path back in each case. The directory keeps its closing
// backslash or colon, and the extension keeps its dot and starts at the last one, so A.B.C splits
// into A.B and .C. A dot in a folder name does not count, and ".." is a name without an extension.
TEST(DosSplitPath, DirectoryNameAndExtension) {
  struct Case {
    const char* path;
    const char* dir;
    const char* name;
    const char* ext;
  } cases[] = {
      {"A:\\SETUP\\", "A:\\SETUP\\", "", ""},
      {"A:\\SETUP", "A:\\", "SETUP", ""},
      {"C:MON.EXE", "C:", "MON", ".EXE"},
      {"MON.EXE", "", "MON", ".EXE"},
      {"DATA\\LOG.CSV", "DATA\\", "LOG", ".CSV"},
      {"DIR.X\\FILE", "DIR.X\\", "FILE", ""},
      {"A.B.C", "", "A.B", ".C"},
      {"..", "", "..", ""},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    host::PathParts p = host::SplitPath(c.path);
    EXPECT_EQ(p.dir, c.dir) << c.path;
    EXPECT_EQ(p.name, c.name) << c.path;
    EXPECT_EQ(p.ext, c.ext) << c.path;
  }
}

}  // namespace
