/*
 * Runs DOS directory searches over a prepared folder and checks which entries come back, under
 * which short names and with which error codes. Names carries a search from FindFirst through
 * FindNext to its end, and most tests compare the set it returns. The later tests cover recursive
 * walks, where TreeWalkMayEnter decides for each record whether the walk goes into it, so that
 * links and system trees are left out.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <set>

#include "tests/platform/test_dos_fixture.h"

namespace {

using dostest::DosTree;
namespace attr = host::dos_attr;
namespace err = host::dos_error;

// Collects the names into a set, so the order of the listing plays no part and a name returned
// twice would not show. If FindFirst fails, the result is empty and the code is passed out through
// firstError, when given. After a successful start the search must end with kNoMoreFiles and no
// other code.
std::set<std::string> Names(std::string_view pattern, uint8_t mask, int* firstError = nullptr) {
  std::set<std::string> names;
  host::DirSearch search;
  host::SearchRec rec;
  int error = search.FindFirst(pattern, mask, rec);
  if (firstError != nullptr) *firstError = error;
  if (error != 0) return names;
  while (error == 0) {
    names.insert(rec.name);
    error = search.FindNext(rec);
  }
  EXPECT_EQ(error, err::kNoMoreFiles);
  return names;
}

class DosSearch : public DosTree {
 protected:
  // One entry of each kind the masks tell apart: plain files, a read-only one, a dot file that
  // counts as hidden, a subfolder, and a pipe, which is neither file nor folder and is listed as a
  // system entry.
  void SetUp() override {
    DosTree::SetUp();
    Write(C("dir/plain.txt"), "12345");
    Write(C("dir/locked.txt"));
    chmod(C("dir/locked.txt").c_str(), 0444);
    Write(C("dir/.hidden"));
    Write(C("dir/Log.csv"));
    Write(C("dir/LOG"));
    Write(C("dir/Long Report.text"));
    Mkdir(C("dir/sub"));
    mkfifo(C("dir/pipe").c_str(), 0644);
  }
};

// The mask adds kinds to the ordinary files and never filters those out, so the plain files are in
// every expected set. The read-only and archive bits add nothing: LOCKED.TXT is found with mask 0
// too.
TEST_F(DosSearch, MasksChooseTheKindsOfEntries) {
  using S = std::set<std::string>;
  const S files = {"PLAIN.TXT", "LOCKED.TXT", "LOG.CSV", "LOG", "LONG~8TM.TEX"};
  // Takes the extra names by value and adds the ordinary files to that copy, leaving the shared
  // set as it is.
  auto with = [&files](S extra) {
    extra.insert(files.begin(), files.end());
    return extra;
  };
  struct Case {
    uint8_t mask;
    S names;
  } cases[] = {
      {0, files},
      {attr::kReadOnly | attr::kArchive, files},
      {attr::kDirectory, with({".", "..", "SUB"})},
      {attr::kHidden, with({"HIDD~978"})},
      {attr::kSystem, with({"PIPE"})},
      {attr::kAnyFile, with({".", "..", "SUB", "HIDD~978", "PIPE"})},
  };
  // The mask is printed as an int because a uint8_t would be streamed as a character.
  for (const Case& c : cases) EXPECT_EQ(Names("C:\\DIR\\*.*", c.mask), c.names) << int(c.mask);
}

// Wildcards are matched against the listed DOS name, so *.TEX finds "Long Report.text" through its
// alias LONG~8TM.TEX. "LOG.*" also finds LOG, which has no extension. "?O*.*" takes the names with
// O as second letter, which leaves out PLAIN.TXT.
TEST_F(DosSearch, PatternsSelectNames) {
  using S = std::set<std::string>;
  struct Case {
    const char* pattern;
    S names;
  } cases[] = {
      {"C:\\DIR\\*.TXT", {"PLAIN.TXT", "LOCKED.TXT"}},
      {"C:\\DIR\\LOG.*", {"LOG.CSV", "LOG"}},
      {"C:\\DIR\\LOG", {"LOG"}},
      {"c:\\dir\\log.csv", {"LOG.CSV"}},
      {"C:\\DIR\\?O*.*", {"LOCKED.TXT", "LOG.CSV", "LOG", "LONG~8TM.TEX"}},
      {"C:\\DIR\\*.TEX", {"LONG~8TM.TEX"}},
      {"C:\\DIR\\long report.text", {"LONG~8TM.TEX"}},  // a long name finds its entry
      {"C:\\DIR\\LONG~8TM.TEX", {"LONG~8TM.TEX"}},
      {"C:\\DIR\\*.XYZ", {}},
      {"C:\\DIR\\SUB", {}},  // a directory only with the directory bit
  };
  for (const Case& c : cases) EXPECT_EQ(Names(c.pattern, 0), c.names) << c.pattern;
  EXPECT_EQ(Names("C:\\DIR\\SUB", attr::kDirectory), (S{"SUB"}));
  EXPECT_EQ(Names("C:\\*.*", attr::kDirectory), (S{"DIR"}));  // no "." or ".." in a root
}

// The size of 5 is the length of the text "12345" written in SetUp. The time must be the same
// packed value that GetFileTime returns, so the two can be compared directly. A pattern without
// wildcards ends after its single entry.
TEST_F(DosSearch, RecordsCarryTheEntry) {
  host::DirSearch search;
  host::SearchRec rec;
  ASSERT_EQ(search.FindFirst("C:\\DIR\\PLAIN.TXT", 0, rec), 0);
  EXPECT_EQ(rec.name, "PLAIN.TXT");
  EXPECT_EQ(rec.size, 5);
  EXPECT_EQ(rec.attr, attr::kArchive);
  EXPECT_EQ(rec.hostPath, C("dir/plain.txt"));
  EXPECT_FALSE(rec.symlink);
  uint32_t stamp = 0;
  ASSERT_EQ(host::GetFileTime("C:\\DIR\\PLAIN.TXT", stamp), 0);
  EXPECT_EQ(rec.time, stamp);
  EXPECT_EQ(search.FindNext(rec), err::kNoMoreFiles);
}

// kPathNotFound means that the folder part is missing or is a file. A folder that exists but holds
// no match gives kNoMoreFiles, already from FindFirst.
TEST_F(DosSearch, ErrorsOfTheSearch) {
  int error = 0;
  Names("C:\\NODIR\\*.*", attr::kAnyFile, &error);
  EXPECT_EQ(error, err::kPathNotFound);
  Names("C:\\DIR\\PLAIN.TXT\\*.*", attr::kAnyFile, &error);
  EXPECT_EQ(error, err::kPathNotFound);
  Names("C:\\DIR\\NONE.*", attr::kAnyFile, &error);
  EXPECT_EQ(error, err::kNoMoreFiles);
  Names("E:\\*.*", attr::kAnyFile, &error);
  EXPECT_EQ(error, err::kInvalidDrive);
}

TEST_F(DosSearch, RelativePatternsUseTheCurrentDirectory) {
  ASSERT_EQ(host::ChangeDir("C:\\DIR"), 0);
  EXPECT_EQ(Names("*.TXT", 0), (std::set<std::string>{"PLAIN.TXT", "LOCKED.TXT"}));
  EXPECT_EQ(Names("C:*.CSV", 0), (std::set<std::string>{"LOG.CSV"}));
  EXPECT_EQ(Names("..\\*.*", attr::kDirectory), (std::set<std::string>{"DIR"}));
}

// Depth-first walk by DOS means, as a search of a drive for an installed program does.
std::vector<std::string> Walk(const std::string& dosDir) {
  std::vector<std::string> seen;
  // A std::function, captured by reference, so that the lambda can call itself.
  std::function<void(const std::string&)> visit = [&](const std::string& dir) {
    // Ends the recursion if a link loop is followed after all. It is checked only on entering a
    // folder, so the list can grow somewhat past 100.
    if (seen.size() > 100) return;
    // Each level has its own search and record, so a visit to a subfolder does not disturb the
    // listing of its parent.
    host::DirSearch search;
    host::SearchRec rec;
    for (int e = search.FindFirst(dir + "\\*.*", attr::kDirectory, rec); e == 0;
         e = search.FindNext(rec)) {
      // The directory mask returns ordinary files, "." and ".." as well; this check drops them
      // along with links.
      if (!host::TreeWalkMayEnter(rec)) continue;
      seen.push_back(dir + "\\" + rec.name);
      visit(dir + "\\" + rec.name);
    }
  };
  visit(dosDir);
  return seen;
}

TEST_F(DosSearch, TreeWalksDoNotFollowSymlinkedDirectories) {
  Mkdir(C("a/b"));
  // The link leads from a/b back to a, so a walk that followed it would go on through
  // A\B\LOOP\B\LOOP without end. The second link would list the same tree again under ALIAS.
  ASSERT_EQ(symlink("..", C("a/b/loop").c_str()), 0);
  ASSERT_EQ(symlink(C("a").c_str(), C("alias").c_str()), 0);
  std::vector<std::string> seen = Walk("C:");
  EXPECT_EQ(seen, (std::vector<std::string>{"C:\\A", "C:\\A\\B", "C:\\DIR", "C:\\DIR\\SUB"}));

  // The link is still listed as a directory; only walks leave it alone.
  host::DirSearch search;
  host::SearchRec rec;
  ASSERT_EQ(search.FindFirst("C:\\A\\B\\LOOP", attr::kDirectory, rec), 0);
  EXPECT_TRUE(rec.symlink);
  EXPECT_TRUE(rec.attr & attr::kDirectory);
}

// The records are filled in by hand. /proc, /sys and /dev are refused along with what lies below
// them, but by whole path parts: /process only begins with the same letters and may be entered. A
// link, an entry without the directory bit, "." and ".." are refused wherever they are.
TEST(DosTreeWalk, SystemTreesAreSkipped) {
  struct Case {
    const char* hostPath;
    const char* name;
    uint8_t attr;
    bool symlink;
    bool enter;
  } cases[] = {
      {"/proc", "PROC", attr::kDirectory, false, false},
      {"/sys", "SYS", attr::kDirectory, false, false},
      {"/dev", "DEV", attr::kDirectory, false, false},
      {"/proc/self", "SELF", attr::kDirectory, false, false},
      {"/process", "PROCESS", attr::kDirectory, false, true},
      {"/usr", "USR", attr::kDirectory, false, true},
      {"/usr", "USR", attr::kDirectory, true, false},
      {"/usr/x", "X", attr::kArchive, false, false},
      {"/usr/.", ".", attr::kDirectory, false, false},
      {"/", "..", attr::kDirectory, false, false},
  };
  for (const Case& c : cases) {
    host::SearchRec rec;
    rec.hostPath = c.hostPath;
    rec.name = c.name;
    rec.attr = c.attr;
    rec.symlink = c.symlink;
    EXPECT_EQ(host::TreeWalkMayEnter(rec), c.enter) << c.hostPath;
  }
}

}  // namespace
