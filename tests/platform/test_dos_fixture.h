/*
 * Gives each DOS file test its own directory tree, mapped to drives C: and D: through environment
 * variables, and helpers that reach the same files by host path. SetUp sets the variables and the
 * working directory before it calls ResetDosFiles, and TearDown clears them before it resets
 * again, so no mapping leaks into the next test.
 */
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dos_files.h"

namespace dostest {

// Covers every letter, so a drive that a single test added, such as F:, goes too.
inline void ClearDriveVariables() {
  for (char c = 'A'; c <= 'Z'; ++c) unsetenv((std::string("DOSDRIVE_") + c).c_str());
}

// A temporary tree with drive C: at <tmp>/c and D: at <tmp>/d; the working directory and
// the environment are restored afterwards.
class DosTree : public ::testing::Test {
 protected:
  void SetUp() override {
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    savedCwd_ = cwd;
    char tmpl[] = "/tmp/dosfilesXXXXXX";
    // mkdtemp writes the final name into tmpl, which is why that is an array and not a pointer to
    // a literal.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    // The canonical form, as the drive map keeps it.
    base_ = std::filesystem::canonical(tmpl).string();
    std::filesystem::create_directories(base_ + "/c");
    std::filesystem::create_directories(base_ + "/d");
    ClearDriveVariables();
    setenv("DOSDRIVE_C", (base_ + "/c").c_str(), 1);
    setenv("DOSDRIVE_D", (base_ + "/d").c_str(), 1);
    ASSERT_EQ(chdir(base_.c_str()), 0);
    host::ResetDosFiles();
  }

  void TearDown() override {
    // Leaves the tree before it is deleted below.
    ASSERT_EQ(chdir(savedCwd_.c_str()), 0);
    ClearDriveVariables();
    host::ResetDosFiles();
    std::error_code ec;
    std::filesystem::remove_all(base_, ec);
  }

  // Without an argument this is the root of the drive, with no slash at the end.
  std::string C(const std::string& rel = "") const {
    return base_ + "/c" + (rel.empty() ? "" : "/" + rel);
  }
  std::string D(const std::string& rel = "") const {
    return base_ + "/d" + (rel.empty() ? "" : "/" + rel);
  }

  static void Write(const std::string& hostPath, const std::string& content = "") {
    // Makes missing parents, so a test can write NEW/x directly. Binary mode keeps the bytes as
    // given.
    std::filesystem::create_directories(std::filesystem::path(hostPath).parent_path());
    std::ofstream(hostPath, std::ios::binary) << content;
  }
  static std::string Read(const std::string& hostPath) {
    std::ifstream in(hostPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static void Mkdir(const std::string& hostPath) { std::filesystem::create_directories(hostPath); }
  // The host names in a directory, hidden ones too, sorted.
  static std::vector<std::string> Entries(const std::string& hostDir) {
    // A directory iterator promises no order, so the names are sorted to be comparable with a
    // fixed list.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(hostDir))
      names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  static std::string Cwd() {
    char buf[PATH_MAX];
    return getcwd(buf, sizeof buf) ? buf : "";
  }

  std::string base_;

 private:
  std::string savedCwd_;
};

}  // namespace dostest
