/*
 * Tests the headless mode's preparation and output without a serial line: which tags get marked,
 * which log headers follow from them, when a start is refused, and how a report becomes a JSON
 * line. The fixture maps drive C: to a temporary folder, so the DOS paths in the options lead to
 * files the tests write themselves. Marks live in the tag tables of the session, and both the
 * headers and the JSON line are built from them. No report is received here; the tests set slot
 * values and the decoded profile by hand.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "monitor/app/headless.h"
#include "monitor/app/monitor_session.h"
#include "monitor/core/profiles.h"
#include "monitor/core/receiver.h"
#include "monitor/core/settings.h"
#include "monitor/core/tag_table.h"
#include "monitor/screens/banner_entries.h"
#include "platform/dos_drives.h"

namespace mon {
namespace {

namespace fs = std::filesystem;

// Drive C: is a fresh folder; settings, tables and the headless record are fresh too.
class HeadlessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/HLXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    setenv("DOSDRIVE_C", dir_.c_str(), 1);
    host::ResetDosFiles();
  }
  void TearDown() override {
    // The environment belongs to the whole process: left set, the variable would point later tests
    // at a folder that is removed below.
    unsetenv("DOSDRIVE_C");
    host::ResetDosFiles();
    fs::remove_all(dir_);
  }
  void Write(const std::string& name, const std::string& text) {
    // Binary mode keeps the bytes as given, and the temporary stream closes at the end of the
    // statement, so the text is on disk before the tested code opens the file.
    std::ofstream(dir_ + "/" + name, std::ios::binary) << text;
  }
  // Collects names in slot order, whatever order a tag file lists them in. Slots run from 1 to
  // tagCount inclusive.
  std::vector<std::string> MarkedNames(int profile) {
    std::vector<std::string> names;
    const LinkProfile& p = Profile(session.tags, profile);
    for (int s = 1; s <= p.tagCount; ++s)
      if (p.table[s].marked) names.push_back(p.table[s].name);
    return names;
  }
  MonitorSession session;
  std::string dir_;
};

TEST_F(HeadlessTest, WithoutATagFileEveryNamedTagIsMarked) {
  MarkHeadlessTags(session, session.tags.activeProfile);
  const LinkProfile& vkr = Profile(session.tags, kVkrProfile);
  std::vector<std::string> named;
  for (int s = 1; s <= vkr.tagCount; ++s)
    if (!vkr.table[s].name.empty()) named.push_back(vkr.table[s].name);
  EXPECT_EQ(MarkedNames(kVkrProfile), named);
  // Guards the comparison above, which would also hold if both lists were empty.
  EXPECT_GT(named.size(), 30u);
  EXPECT_TRUE(MarkedNames(kMorvProfile).empty());  // only the active table
}

// Reports longer than the charger's: the words beyond its 67 are logged and sent too.
TEST_F(HeadlessTest, EveryNamedTagOfALongReportIsMarkedAndSent) {
  // Only the first and the last of 72 slots get a name, so the expected list shows both that the
  // nameless slots between are left out and that slot 72 is still reached.
  LinkProfile wide;
  wide.name = "WIDE";
  wide.reportWords = wide.tagCount = 72;
  wide.table = EmptyTagTable(72);
  wide.table[1].name = "FIRST";
  wide.table[72].name = "LAST";
  wide.table[72].value = 7;
  session.tags.activeProfile = static_cast<int16_t>(RegisterProfile(session.tags, wide));
  MarkHeadlessTags(session, session.tags.activeProfile);
  EXPECT_EQ(MarkedNames(session.tags.activeProfile), (std::vector<std::string>{"FIRST", "LAST"}));
  // The JSON line takes its table from the decoded profile, which a received report would
  // otherwise have set.
  session.receiver.decodedProfile = session.tags.activeProfile;
  EXPECT_NE(HeadlessJsonLine(session, "t").find("\"values\": {\"FIRST\": 0, \"LAST\": 7}"),
            std::string::npos)
      << HeadlessJsonLine(session, "t");
}

TEST_F(HeadlessTest, TheTagFileMarksItsTagsInEveryProfileHeader) {
  // The file lists I_BATT first, yet the headers expected below have U_BATT first: columns follow
  // the slots, after the leading ZEIT. There is one header for each of the two built-in profiles,
  // and the active profile must be the same afterwards.
  Write("SEL.TAG", "I_BATT\r\nU_BATT\r\n");
  ApplyOption(session.settings, "TAGFILE:C:\\SEL");
  const std::vector<std::string> headers = HeadlessLogHeaders(session);
  EXPECT_EQ(headers, (std::vector<std::string>{"ZEIT;U_BATT;I_BATT", "ZEIT;U_BATT;I_BATT"}));
  EXPECT_EQ(session.tags.activeProfile, kVkrProfile);
}

// A log can hold several blocks, each with its own header, and the last one counts because
// appended rows would fall under it. A readable file without a header still returns true but
// empties the string, which at that point holds the header of A.CSV. False is kept for a file that
// cannot be read.
TEST_F(HeadlessTest, LastHeaderOfALogWithSeveralBlocks) {
  Write("A.CSV", "ZEIT;U_BATT\r\n10:00:00;1.00\r\nZEIT;I_BATT\r\n10:00:01;2.000\r\n");
  Write("B.CSV", "10:00:00;1.00\r\n");
  std::string header = "old";
  EXPECT_TRUE(LastLogHeader("C:\\A.CSV", header));
  EXPECT_EQ(header, "ZEIT;I_BATT");
  EXPECT_TRUE(LastLogHeader("C:\\B.CSV", header));
  EXPECT_EQ(header, "");
  EXPECT_FALSE(LastLogHeader("C:\\NONE.CSV", header));
}

TEST_F(HeadlessTest, RefusalsBeforeAnyFileIsTouched) {
  Write("SEL.TAG", "U_BATT\r\n");
  Write("SAME.CSV", "ZEIT;U_BATT\r\n12:00:00;144.81\r\n");
  Write("OTHER.CSV", "ZEIT;I_BATT\r\n");
  Write("EMPTY.CSV", "");
  Write("ROWS.CSV", "12:00:00;144.81\r\n");
  // Linked to devices: a log there has nothing to lose, a tag file there would never end.
  fs::create_symlink("/dev/null", dir_ + "/NULL.CSV");
  fs::create_symlink("/dev/zero", dir_ + "/ZERO.CSV");
  fs::create_symlink("/dev/zero", dir_ + "/ZERO.TAG");
  struct Case {
    std::vector<std::string> words;
    std::string refusal;
    // The header found in a log that can be continued. Only SAME.CSV, whose header equals the one
    // the marked tags give, expects a text here; new, empty, overwritten and device logs leave it
    // empty.
    std::string appendHeader;
  } cases[] = {
      {{"?"}, "--headless shows no parameter help (?, /?, HELP); see monitor --help", ""},
      {{"LOG", "TAGFILE:C:\\NONE"}, "the tag file C:\\NONE.TAG cannot be read", ""},
      {{"TAGFILE:C:\\SEL", "LOG:C:\\SAME"}, "", "ZEIT;U_BATT"},
      {{"TAGFILE:C:\\SEL", "LOG:C:\\OTHER"},
       "the log file C:\\OTHER.CSV has another header (ZEIT;I_BATT); OVERWRITE replaces it, or "
       "give another LOG name",
       ""},
      {{"TAGFILE:C:\\SEL", "LOG:C:\\OTHER", "OVERWRITE"}, "", ""},
      {{"TAGFILE:C:\\SEL", "LOG:C:\\EMPTY"}, "", ""},
      {{"TAGFILE:C:\\SEL", "LOG:C:\\ROWS"},
       "the log file C:\\ROWS.CSV has no header line; OVERWRITE replaces it",
       ""},
      {{"TAGFILE:C:\\SEL", "LOG:C:\\NEW"}, "", ""},
      {{"TAGFILE:C:\\SEL", "LOG:C:\\NULL"}, "", ""},
      {{"TAGFILE:C:\\SEL", "LOG:C:\\ZERO"}, "", ""},
      {{"LOG", "TAGFILE:C:\\ZERO"}, "the tag file C:\\ZERO.TAG cannot be read", ""},
      // LOGFILE is LOG under another name.
      {{"TAGFILE:C:\\SEL", "LOGFILE:C:\\OTHER"},
       "the log file C:\\OTHER.CSV has another header (ZEIT;I_BATT); OVERWRITE replaces it, or "
       "give another LOG name",
       ""},
  };
  for (const Case& c : cases) {
    // Options and headless state start afresh for each case; otherwise an OVERWRITE or an
    // appendHeader would carry over into the next one.
    session.settings = Settings{};
    session.headless = HeadlessState{};
    for (const std::string& w : c.words) ApplyOption(session.settings, w);
    EXPECT_EQ(HeadlessRefusal(session), c.refusal) << c.words.back();
    EXPECT_EQ(session.headless.appendHeader, c.appendHeader) << c.words.back();
  }
  // The case naming C:\NEW was accepted, yet the check itself must not have created the log.
  EXPECT_FALSE(fs::exists(dir_ + "/NEW.CSV"));
}

TEST_F(HeadlessTest, JsonLineOfTheMarkedTagsOfTheReceivingTable) {
  Write("SEL.TAG", "T_END\r\nU_BATT\r\n");
  ApplyOption(session.settings, "TAGFILE:C:\\SEL");
  // Both tables are marked because the report may belong to either one, whichever is active.
  for (int p : {kVkrProfile, kMorvProfile}) MarkHeadlessTags(session, p);
  // The decimals of each picture, as the page shows them ("####.##", "###.##").
  Slot(session.tags, kMorvProfile, FindTagSlot(session.tags, "U_BATT")).value = 6.599526970321202;
  Slot(session.tags, kMorvProfile, FindTagSlot(session.tags, "T_END")).value = -2.5;
  session.tags.activeProfile = kVkrProfile;  // the profile key switched after the report
  HeadlessState& h = session.headless;
  h.port = 2;
  // The quote in the device name makes the expected line show that strings are escaped.
  h.device = "/dev/ttyUSB\"1";
  session.receiver.decodedProfile = kMorvProfile;
  // The line must name MORV and show its values although VKR is active. Two decimals turn
  // 6.5995... into 6.60 and -2.5 into -2.50, port 2 reads COM2, and U_BATT comes before T_END
  // against the order of the tag file.
  EXPECT_EQ(HeadlessJsonLine(session, "2026-12-24T21:05:09.123+01:00"),
            "{\"time\": \"2026-12-24T21:05:09.123+01:00\", \"port\": \"COM2\", "
            "\"device\": \"/dev/ttyUSB\\\"1\", \"profile\": \"MORV\", "
            "\"values\": {\"U_BATT\": 6.60, \"T_END\": -2.50}}");
}

TEST(ProfileName, TheProfilesOwnName) {
  TagTableState tags;
  EXPECT_EQ(ProfileName(tags, kVkrProfile), "VKR");
  EXPECT_EQ(ProfileName(tags, kMorvProfile), "MORV");
  LinkProfile named;
  named.name = "ZTR_A\"1";
  EXPECT_EQ(ProfileName(tags, RegisterProfile(tags, named)), "ZTR_A\"1");
  // The two built-in profiles and the one registered above take numbers 1 to 3, so this nameless
  // one is number 4 and is called by it. A number that was never registered, such as 9, gets the
  // same kind of name.
  EXPECT_EQ(ProfileName(tags, RegisterProfile(tags, LinkProfile{})), "profile 4");
  EXPECT_EQ(ProfileName(tags, 9), "profile 9");
}

}  // namespace
}  // namespace mon
