/*
 * Tests how DOS names and time stamps are derived from what the host has. Tables cover wildcards,
 * attribute masks, 8.3 names, upper case and packed times. The alias tests first call
 * AssignDosNames on plain lists and then go through ExpandPath and OpenRead on real directories,
 * where ResetDosNameCache makes the next call list the directory as a new run would. An alias
 * follows from the host name itself, and the age of the entries matters only when two names want
 * the same one.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "platform/dos_files.h"
#include "tests/platform/test_dos_fixture.h"

namespace {

using host::AssignDosNames;
using host::AttrMatches;
using host::IsValid83;
using host::WildcardMatch;
namespace attr = host::dos_attr;

TEST(DosWildcard, MatchesAsDosDoes) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.*", "README.TXT", true},
      {"*.*", "README", true},
      {"*.*", ".", true},
      {"*.*", "..", true},
      {"*.CSV", "LOG.CSV", true},
      {"*.CSV", "LOG.TXT", false},
      {"*.CSV", "LOG", false},
      {"*", "README", true},
      {"*", "README.TXT", false},  // no dot: the extension must be blank
      {"LOG.*", "LOG.CSV", true},
      {"LOG.*", "LOGS.CSV", false},
      {"L*.CSV", "LOGFILE.CSV", true},
      {"L*X.CSV", "LOGFILE.CSV", true},  // after '*' the rest of the part is ignored
      {"A?", "A", true},                 // '?' matches padding
      {"A?", "AB", true},
      {"A?", "ABC", false},
      {"???.*", "AB.X", true},
      {"????????.???", "ABCDEFGH.IJK", true},
      {"*.C?V", "LOG.CSV", true},
      {"*.C??", "LOG.C", true},
      {"*.C?V", "LOG.C", false},
      {"*.c*", "LOG.CSV", true},  // case ignored
      {"readme.txt", "README.TXT", true},
      {"README.TXT", "README.TX", false},
      {"LONGFILENAME.TXT", "LONGFILE.TXT", true},  // parts cut to 8 + 3
      {"*.JPEG", "PHOTO~1.JPE", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WildcardMatch(c.pattern, c.name), c.match) << c.pattern << " vs " << c.name;
  }
}

// Hidden, system and directory entries are found only if the mask has each of their bits: a hidden
// directory needs both. Read-only and archive neither keep an entry out nor let another one in.
TEST(DosWildcard, AttributeMasks) {
  struct Case {
    uint8_t mask, attr;
    bool match;
  } cases[] = {
      {0, attr::kArchive, true},
      {0, attr::kReadOnly | attr::kArchive, true},
      {0, 0, true},
      {0, attr::kDirectory, false},
      {attr::kDirectory, attr::kDirectory, true},
      {0, attr::kHidden | attr::kArchive, false},
      {attr::kHidden, attr::kHidden | attr::kArchive, true},
      {attr::kDirectory, attr::kDirectory | attr::kHidden, false},
      {attr::kDirectory | attr::kHidden, attr::kDirectory | attr::kHidden, true},
      {attr::kReadOnly | attr::kArchive, attr::kSystem, false},
      {attr::kAnyFile, attr::kSystem | attr::kHidden | attr::kDirectory, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AttrMatches(c.mask, c.attr), c.match)
        << "mask " << int(c.mask) << " attr " << int(c.attr);
  }
}

// Up to 8 characters, then optionally a dot and 1 to 3 more, without lower case. README. fails for
// its empty extension and .PROFILE for having nothing before the dot.
TEST(DosNames, ValidShortNames) {
  struct Case {
    const char* name;
    bool valid;
  } cases[] = {
      // clang-format off
      {"README.TXT", true},   {"A", true},          {"ABCDEFGH.IJK", true},
      {"ABCDEFGHI", false},   {"A.BCDE", false},    {"A.B.C", false},
      {"README.", false},     {".PROFILE", false},  {"MY FILE", false},
      {"readme.txt", false},  {"A+B", false},       {"$_~!#%&-.@^", true},
      {"GR\x99\xE1" "E", true}, {"", false},        {"A?B", false},
      // clang-format on
  };
  for (const Case& c : cases) EXPECT_EQ(IsValid83(c.name), c.valid) << c.name;
}

// These names hold one byte per character of the DOS character set. 0x94 becomes 0x99, while 0xE1
// has no upper-case partner and stays. The literals are split because the e that follows would be
// read as part of the hex escape.
TEST(DosNames, UpperCaseOfNames) {
  EXPECT_EQ(host::DosUpper("gr\x94\xE1"
                           "e.txt"),
            "GR\x99\xE1"
            "E.TXT");
  EXPECT_EQ(host::DosUpper("\x84\x81\x82\x87"), "\x8E\x9A\x90\x80");
}

// A name that does not fit gets up to four of its own characters, a tilde, three hash characters
// and the extension cut to three: my file.jpeg becomes MYFI~XW2.JPE. The hash sees upper and lower
// case, so Readme.txt ends in PYO and readme.txt in HGB. Letters that the DOS character set has
// are converted and need no alias.
TEST(DosNames, AliasAssignment) {
  struct Case {
    std::vector<std::string> hostNames;  // sorted
    // Entry i is the DOS name of hostNames[i], so the result keeps the order of the input.
    std::vector<std::string> dosNames;
  } cases[] = {
      {{"README.TXT", "readme.txt"}, {"README.TXT", "READ~HGB.TXT"}},
      // The name already in upper case keeps the plain form, whatever the order.
      {{"Readme.txt", "README.TXT"}, {"READ~PYO.TXT", "README.TXT"}},
      {{"Readme.txt", "readme.txt"}, {"README.TXT", "READ~HGB.TXT"}},
      {{"longfilename.txt", "longfilename.txz"}, {"LONG~OKC.TXT", "LONG~Q65.TXZ"}},
      {{"longfilename1.txt", "longfilename2.txt"}, {"LONG~BSH.TXT", "LONG~E1F.TXT"}},
      // An alias never takes a name that a real entry has.
      {{"LONG~OKC.TXT", "longfilename.txt"}, {"LONG~OKC.TXT", "LONG~NC7.TXT"}},
      {{".bashrc", "Makefile", "a.b.c", "my file.jpeg"},
       {"BASH~WUM", "MAKEFILE", "AB~F8L.C", "MYFI~XW2.JPE"}},
      {{"gr\xC3\xB6\xC3\x9F"
        "e.txt"},
       {"GR\x99\xE1"
        "E.TXT"}},
      {{"\xE6\x97\xA5\xE6\x9C\xAC.txt"}, {"_~ZL4.TXT"}},
      // Both want MEAS~YZ0, which a real entry has: both go on.
      {{"MEAS~YZ0", "measurements_1020", "measurements_159"}, {"MEAS~YZ0", "MEAS~LBL", "MEAS~LFG"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AssignDosNames(c.hostNames), c.dosNames) << c.hostNames[0];
  }
}

TEST(DosNames, ManyAliasesStayWithinEightCharactersAndApart) {
  std::vector<std::string> hostNames;
  // The numbers 100 to 299 keep the names equal in length and in their first four letters, so only
  // the hash part can tell the aliases apart.
  for (int i = 0; i < 200; ++i)
    hostNames.push_back("verylongname" + std::to_string(100 + i) + ".dat");
  std::vector<std::string> names = AssignDosNames(hostNames);
  EXPECT_EQ(names[0], "VERY~O8T.DAT");
  for (const std::string& n : names) EXPECT_TRUE(IsValid83(n)) << n;
  // std::unique finds only neighbouring duplicates, hence the sort. Getting end() back means there
  // were none.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::unique(names.begin(), names.end()), names.end());
}

// The fault a user met: MEASUR~1 named another folder once a sibling came.
TEST(DosNames, AnAliasDependsOnItsNameAlone) {
  const std::string march = AssignDosNames({"measurements_march"})[0];
  EXPECT_EQ(march, "MEAS~K9M");
  // The siblings stand before and after the name and change its index, which would shift an alias
  // made by counting. The last list also holds real entries that look like counted aliases.
  const std::vector<std::string> siblings[] = {
      {"measurements_april", "measurements_march"},
      {"measurements_april", "measurements_march", "measurements_may", "measurements_zz"},
      {"MEASUR~1", "MEASUR~2", "measurements_march"},
  };
  for (const auto& names : siblings) {
    // The position differs between the lists: 1, 1 and then 2.
    const auto at = std::find(names.begin(), names.end(), "measurements_march") - names.begin();
    EXPECT_EQ(AssignDosNames(names)[at], march) << names.size();
  }
}

// measurements_159 and measurements_1020 share the hash characters YZ0.
TEST(DosNames, OnATrueCollisionTheOlderNameKeepsItsAlias) {
  const std::vector<std::string> pair = {"measurements_1020", "measurements_159"};
  // Alone in its directory, each of the two gets YZ0, which shows that they really collide.
  EXPECT_EQ(AssignDosNames({pair[1]})[0], "MEAS~YZ0");
  EXPECT_EQ(AssignDosNames({pair[0]})[0], "MEAS~YZ0");
  struct Case {
    size_t older;
    // The younger name moves on to an alias that again follows from its own name: LBL for 1020 and
    // LFG for 159, the same as in the table above, where a real entry takes YZ0 from both.
    std::vector<std::string> dos;
  } cases[] = {
      {1, {"MEAS~LBL", "MEAS~YZ0"}},
      {0, {"MEAS~YZ0", "MEAS~LFG"}},
  };
  for (const Case& c : cases) {
    // Takes two indexes into the list and says whether the first entry is older. It is false for
    // an entry against itself, as a strict order requires.
    auto olderFirst = [&c](size_t a, size_t b) { return a == c.older && b != c.older; };
    EXPECT_EQ(AssignDosNames(pair, olderFirst), c.dos) << c.older;
  }
}

class DosAliasTree : public dostest::DosTree {};

// Through the file services: a new sibling, and a fresh listing as a new run makes it.
TEST_F(DosAliasTree, AFolderKeepsItsAliasWhenASiblingAppearsAndInTheNextRun) {
  Mkdir(C("measurements_march"));
  Write(C("measurements_march/M.CSV"), "march");
  EXPECT_EQ(host::ExpandPath("C:\\measurements_march"), "C:\\MEAS~K9M");
  Mkdir(C("measurements_april"));
  Write(C("measurements_april/M.CSV"), "april");
  host::DosFile f;
  std::string line;
  // Reading the file through the alias shows that the alias leads to the right folder, not merely
  // that its text is unchanged.
  ASSERT_EQ(f.OpenRead("C:\\MEAS~K9M\\M.CSV"), 0);
  ASSERT_TRUE(f.ReadLine(line));
  EXPECT_EQ(line, "march");
  f.Close();
  // Drops the stored listings, so the alias is worked out again from the directory and not
  // remembered.
  host::ResetDosNameCache();
  EXPECT_EQ(host::ExpandPath("C:\\measurements_march"), "C:\\MEAS~K9M");
  EXPECT_NE(host::ExpandPath("C:\\measurements_april"), "C:\\MEAS~K9M");
}

// Which entry came first is what the file system says: the birth time, on a tie the inode.
// Two folders made in one clock tick tie, and a reused inode may be lower, so the newcomer is
// made again until the file system sees it as the younger one.
bool BornBefore(const std::string& older, const std::string& newer) {
  struct statx a {
  }, b{};
  const unsigned mask = STATX_BTIME | STATX_INO;
  // A failed call counts as not older, so MkdirYounger treats it like a tie and tries again.
  if (statx(AT_FDCWD, older.c_str(), AT_SYMLINK_NOFOLLOW, mask, &a) != 0) return false;
  if (statx(AT_FDCWD, newer.c_str(), AT_SYMLINK_NOFOLLOW, mask, &b) != 0) return false;
  auto key = [](const struct statx& s) {
    // Where the file system gives no birth time, both keys begin with zeros and the inode number
    // alone decides.
    const bool born = (s.stx_mask & STATX_BTIME) != 0;
    return std::tuple(born ? s.stx_btime.tv_sec : 0, born ? s.stx_btime.tv_nsec : 0u, s.stx_ino);
  };
  return key(a) < key(b);
}

// The newer path must not exist yet, since a failing mkdir ends the attempts at once. On success
// the directory stays; when all 500 attempts fail, the last one has been removed again. The pauses
// of 2 ms add up to about a second and let the file system clock move on between attempts.
bool MkdirYounger(const std::string& older, const std::string& newer) {
  for (int attempt = 0; attempt < 500; ++attempt) {
    if (mkdir(newer.c_str(), 0755) != 0) return false;
    if (BornBefore(older, newer)) return true;
    rmdir(newer.c_str());
    usleep(2000);
  }
  return false;
}

TEST_F(DosAliasTree, ACollidingNewcomerTakesAnotherAlias) {
  Mkdir(C("measurements_159"));
  EXPECT_EQ(host::ExpandPath("C:\\measurements_159"), "C:\\MEAS~YZ0");
  // Sorts first, but came later.
  ASSERT_TRUE(MkdirYounger(C("measurements_159"), C("measurements_1020")));
  // The listing may be stored from the call above, so it is dropped to have both folders named
  // together.
  host::ResetDosNameCache();
  EXPECT_EQ(host::ExpandPath("C:\\measurements_159"), "C:\\MEAS~YZ0");
  // The newcomer gets the same LBL as in the list test, so the real directory order by age has the
  // same effect as the comparison function there.
  EXPECT_EQ(host::ExpandPath("C:\\measurements_1020"), "C:\\MEAS~LBL");
}

TEST(DosNameCache, OnlyListingsOfSettledDirectoriesAreKept) {
  host::ResetDosNameCache();
  char tmpl[] = "/tmp/dosnamesXXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  // The directory was made a moment ago. Another change within the same clock tick would not show
  // in its time stamp, so a stored listing could go stale unnoticed. The caller still gets the
  // listing.
  auto fresh = host::DirectoryNames(tmpl);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(host::TheDosNames().entries.count(tmpl), 0u);  // just changed: read again next time
  rmdir(tmpl);

  // Chosen as a directory that has not changed lately. The test relies on it holding an entry
  // named bin.
  auto first = host::DirectoryNames("/usr");
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(host::TheDosNames().entries.count("/usr"), 1u);
  // Compares the pointers, so equal content in a second listing would not be enough.
  EXPECT_EQ(host::DirectoryNames("/usr"), first);  // the same listing
  std::string bin;
  EXPECT_TRUE(host::LookupHostName("/usr", "BIN", bin));
  EXPECT_EQ(bin, "bin");
  host::ResetDosNameCache();
  EXPECT_TRUE(host::TheDosNames().entries.empty());
  // A directory that cannot be read gives null, which a caller can tell from an empty listing.
  EXPECT_EQ(host::DirectoryNames("nonexistent-dir-for-test"), nullptr);
}

TEST(DosTime, PackAndUnpack) {
  // The year less 1980 starts at bit 25, the month at 21, the day at 16, the hour at 11 and the
  // minute at 5, with half the seconds at the bottom. For 2026 and second 8 that makes 46 and 4.
  // The year has 7 bits, so the last one is 1980 + 127 = 2107.
  struct Case {
    host::DateTime t;
    uint32_t packed;
  } cases[] = {
      {{1980, 1, 1, 2, 0, 0, 0, 0}, 0x00210000u},
      {{2026, 12, 22, 2, 14, 5, 8, 0},
       (46u << 25 | 12u << 21 | 22u << 16) | (14u << 11 | 5u << 5 | 4u)},
      {{2107, 12, 31, 6, 23, 59, 58, 0},
       (127u << 25 | 12u << 21 | 31u << 16) | (23u << 11 | 59u << 5 | 29u)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(host::PackDosTime(c.t), c.packed);
    host::DateTime back = host::UnpackDosTime(c.packed);
    EXPECT_EQ(back.year, c.t.year);
    EXPECT_EQ(back.month, c.t.month);
    EXPECT_EQ(back.day, c.t.day);
    EXPECT_EQ(back.hour, c.t.hour);
    EXPECT_EQ(back.minute, c.t.minute);
    EXPECT_EQ(back.second, c.t.second);
  }
  // Odd seconds fall to the even second below; years outside the range are clamped.
  EXPECT_EQ(host::UnpackDosTime(host::PackDosTime({2000, 6, 1, 4, 10, 20, 31, 0})).second, 30);
  // 1 January 1970 gives the same stamp as 1 January 1980 in the table, since only the year is
  // raised.
  EXPECT_EQ(host::PackDosTime({1970, 1, 1, 4, 0, 0, 0, 0}), 0x00210000u);
  EXPECT_EQ(host::UnpackDosTime(host::PackDosTime({2200, 1, 1, 0, 0, 0, 0, 0})).year, 2107);
  // The stamp holds no weekday, so unpacking has to work it out from the date, with Sunday as 0.
  EXPECT_EQ(host::UnpackDosTime(0x00210000u).dayOfWeek, 2);  // 1 Jan 1980 was a Tuesday
}

TEST(DosTime, EpochRoundTripInLocalTime) {
  // The first value lies 400 days after the start of 1980 in UTC, which keeps it clear of the
  // lower limit in any time zone.
  for (std::time_t epoch :
       {std::time_t{315532800 + 86400 * 400}, std::time_t{1700000000}, std::time_t{1790000001}}) {
    uint32_t packed = host::DosTimeFromEpoch(epoch);
    std::time_t back = host::EpochFromDosTime(packed);
    EXPECT_LE(back, epoch);
    // Up to one second may be lost, as with the odd 1790000001, but the time never moves forward.
    EXPECT_GT(back, epoch - 2);
  }
}

}  // namespace
