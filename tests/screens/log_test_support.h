/*
 * Supplies the log tests with tag data and a private file system. UseTags builds a link profile
 * from a short list and makes it the session's active one. The fixture extends the page fixture
 * with a temporary folder that serves as drive C: and current directory, and its helpers take
 * paths relative to that folder. Environment, working directory and the alarm belong to the whole
 * process, so TearDown undoes each of them.
 */
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "monitor/core/tag_table.h"
#include "page_test_support.h"
#include "platform/dos_files.h"

namespace logtest {

struct TagSpec {
  const char* name;
  const char* picture;
  double value;
  bool marked = false;
};

// A profile whose slots 1.. hold the given tags, made the active one.
inline void UseTags(mon::ScreenSession& session, const std::vector<TagSpec>& tags) {
  mon::LinkProfile profile;
  profile.table = mon::EmptyTagTable();
  int slot = 0;
  for (const TagSpec& t : tags) {
    // The increment comes first, so slot 0 stays as the empty table has it and slot ends as the
    // number of tags. The list must fit the table, as nothing here checks its length.
    mon::TagRecord& rec = profile.table[++slot];
    rec.name = t.name;
    rec.picture = t.picture;
    rec.value = t.value;
    rec.marked = t.marked ? 1 : 0;
  }
  profile.tagCount = static_cast<int16_t>(slot);
  profile.reportWords = static_cast<int16_t>(slot);
  session.tags.activeProfile = static_cast<int16_t>(mon::RegisterProfile(session.tags, profile));
}

// The page fixture in a temporary folder that is drive C: and the current directory.
class LogTest : public pagetest::PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    alarm(60);  // a dialog that never closes must not hang the run
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    savedCwd_ = cwd;
    // mkdtemp writes the final name into this buffer, so it has to be a writable array.
    char pattern[] = "/tmp/logtestXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    // Resolves symbolic links, so that root_ agrees with what getcwd reports after the chdir.
    root_ = std::filesystem::canonical(pattern).string();
    // Drive mappings from the caller's environment must not reach the tests.
    for (char c = 'A'; c <= 'Z'; ++c) unsetenv(("DOSDRIVE_" + std::string(1, c)).c_str());
    setenv("DOSDRIVE_C", root_.c_str(), 1);
    ASSERT_EQ(chdir(root_.c_str()), 0);
    // Comes after the new mapping and directory are in place, so that no earlier state is carried
    // over.
    host::ResetDosFiles();
  }
  void TearDown() override {
    alarm(0);
    // Leaves the folder before it is removed.
    EXPECT_EQ(chdir(savedCwd_.c_str()), 0);
    unsetenv("DOSDRIVE_C");
    host::ResetDosFiles();
    // With an error code remove_all reports failure without throwing, so the base TearDown still
    // runs.
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
    PageTest::TearDown();
  }

  std::string HostPath(const std::string& rel) const { return root_ + "/" + rel; }
  void WriteFile(const std::string& rel, const std::string& content) const {
    std::filesystem::create_directories(std::filesystem::path(HostPath(rel)).parent_path());
    // The temporary stream closes at the end of the statement, so the content is complete when the
    // call returns.
    std::ofstream(HostPath(rel), std::ios::binary) << content;
  }
  // A missing file reads as an empty string; Exists tells the two apart.
  std::string ReadFile(const std::string& rel) const {
    std::ifstream in(HostPath(rel), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool Exists(const std::string& rel) const { return std::filesystem::exists(HostPath(rel)); }
  // A file whose writes fail as on a full disk.
  void FullDiskFile(const std::string& rel) const {
    // Opening /dev/full succeeds and writing to it fails with "no space left". Cleaning up removes
    // only the link.
    std::filesystem::create_symlink("/dev/full", HostPath(rel));
  }

  std::string root_;

 private:
  std::string savedCwd_;
};

}  // namespace logtest
