/*
 * Checks how the host's search path and the program's own location are turned into DOS form. Both
 * depend on which host directories the drives stand for, so the tests change environment variables
 * and compare the resulting DOS paths.
 */
#include <gtest/gtest.h>

#include "tests/platform/test_dos_fixture.h"

namespace {

using dostest::DosTree;

// The environment belongs to the whole process, so PATH and DOSPATH are saved before each test and
// put back afterwards.
class DosEnvironment : public DosTree {
 protected:
  void SetUp() override {
    DosTree::SetUp();
    const char* path = getenv("PATH");
    savedPath_ = path ? path : "";
    const char* dosPath = getenv("DOSPATH");
    hadDosPath_ = dosPath != nullptr;
    savedDosPath_ = hadDosPath_ ? dosPath : "";
  }
  void TearDown() override {
    setenv("PATH", savedPath_.c_str(), 1);
    if (hadDosPath_) {
      setenv("DOSPATH", savedDosPath_.c_str(), 1);
    } else {
      unsetenv("DOSPATH");
    }
    DosTree::TearDown();
  }

 private:
  std::string savedPath_, savedDosPath_;
  // Tells an unset DOSPATH from an empty one: unset falls back to PATH, while empty gives an empty
  // DOS path.
  bool hadDosPath_ = false;
};

TEST_F(DosEnvironment, PathVariable) {
  Mkdir(C("Bin"));
  Mkdir(D("my tools"));
  // DOSPATH takes precedence and would hide the PATH cases.
  unsetenv("DOSPATH");
  struct Case {
    std::string hostPath;
    const char* dosPath;
  } cases[] = {
      {C("Bin") + ":" + D("my tools"), "C:\\BIN;D:\\MYTO~S33"},
      {"relative:" + C("Bin") + "::/usr/bin", "C:\\BIN"},  // relative and outside: left out
      {C("missing/dir"), "C:\\MISSING\\DIR"},
      {"/usr/bin:/bin", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    setenv("PATH", c.hostPath.c_str(), 1);
    EXPECT_EQ(host::DosPathVariable(), c.dosPath) << c.hostPath;
  }
  setenv("DOSPATH", "C:\\DOS;A:\\", 1);
  EXPECT_EQ(host::DosPathVariable(), "C:\\DOS;A:\\");
  setenv("DOSPATH", "", 1);  // set but empty: still the DOS view
  EXPECT_EQ(host::DosPathVariable(), "");
}

TEST_F(DosEnvironment, ProgramPath) {
  std::string self = host::ProgramHostPath();
  ASSERT_FALSE(self.empty());
  EXPECT_EQ(self.substr(self.rfind('/') + 1), "test_platform");
  EXPECT_EQ(host::ProgramDosPath(), self);  // outside both drives of the tree

  // Without the tree's drive variables the program lies on C:, so it gets a DOS path, and its
  // shortened name must resolve back to the same host file.
  dostest::ClearDriveVariables();
  host::ResetDosFiles();
  std::string dos = host::ProgramDosPath();
  EXPECT_EQ(dos.substr(0, 3), "C:\\");
  EXPECT_EQ(dos.substr(dos.rfind('\\') + 1), "TEST~TOY");
  EXPECT_EQ(host::ResolvePath(dos).hostPath, self);
}

}  // namespace
