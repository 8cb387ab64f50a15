/*
 * Lays out short markup texts in a window of a given size and checks what reaches the screen and
 * the zone list. Lay wraps the text into a document, opens the window, renders one topic and
 * returns the rows. The table cases compare those rows, while the single tests look at attributes
 * or at the zones left in zones_. Mode flags such as QuestionMode have to be set before Lay is
 * called, since rendering happens inside it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "markup_test_fixture.h"
#include "toolkit/markup_layout.h"

namespace {

using markup_test::AreaRows;
using markup_test::AttrAt;

// A topic laid out in a dialog window of w x h. The document starts with an empty settings
// line, so the text begins on row 2 as in the documents of the programs.
class MarkupLayout : public markup_test::MarkupTest {
 protected:
  // A leading NUL selects line mode, in which a carriage return starts a new row; without it
  // single breaks reflow as blanks. The added carriage return ends the empty settings line, and
  // \x1A marks the end of the document.
  std::vector<std::string> Lay(const std::string& body, int w, int h, bool lineMode = true,
                               const std::string& topic = "<*>") {
    // The text is kept in a member because HelpText goes on referring to its characters after this
    // method has returned.
    doc_ = (lineMode ? std::string(1, '\0') : std::string()) + "\r" + body + "\x1A";
    tk::TheMarkup().HelpText = doc_;
    tk::TheMarkup().DialogWidth = w;
    tk::TheMarkup().DialogHeight = h;
    tk::InitZones(zones_);
    // ASSERT_TRUE cannot be used in a function that returns a value, so a failure is recorded here
    // and rendering still goes on.
    EXPECT_TRUE(tk::OpenMarkupWindow(0x20));
    tk::RenderTopic(topic, 0x20, zones_);
    return AreaRows();
  }
  std::string doc_;
  tk::ZoneList zones_;
};

// The number of expected rows equals h, with trailing blanks left out. Example for w = 10: " aaa
// bbbb" takes 9 columns with its margin and fits, but " aaaa bbbb" would take all 10, so the
// second word moves to the next row.
struct LayoutCase {
  // Becomes part of the test's name, so it has to be unique and may hold only letters, digits and
  // underscores.
  const char* name;
  std::string body;
  int w, h;
  bool lineMode;
  std::vector<std::string> rows;
  std::string topic = "<*>";
};

// MarkupLayout already brings the test base class, so only the parameter interface is added;
// TestWithParam would bring that base in a second time.
class LayoutCases : public MarkupLayout, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(LayoutCases, FillsTheRows) {
  const LayoutCase& c = GetParam();
  EXPECT_EQ(Lay(c.body, c.w, c.h, c.lineMode, c.topic), c.rows);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Markup, LayoutCases,
    ::testing::Values(
        LayoutCase{"hyphen_split", "The Monitor-Programm\r", 20, 3, true,
                   {"", " The Monitor-", " Programm"}},
        LayoutCase{"no_split_when_first_part_does_not_fit", "abcdefghijkl Monitor-Programm", 20, 3,
                   true, {"", " abcdefghijkl", " Monitor-Programm"}},
        LayoutCase{"split_part_ending_at_last_column", "abcd Monitor-Programm", 15, 3, true,
                   {"", " abcd Monitor-", " Programm"}},
        LayoutCase{"split_at_every_hyphen", "x one-two-three-four", 12, 4, true,
                   {"", " x one-two-", " three-four", ""}},
        LayoutCase{"last_column_stays_free", "aaa bbbb aaaa bbbb", 10, 4, true,
                   {"", " aaa bbbb", " aaaa", " bbbb"}},
        LayoutCase{"blank_at_wrap_is_dropped", "aaaaaaaa bb", 10, 3, true,
                   {"", " aaaaaaaa", " bb"}},
        LayoutCase{"leading_blanks_of_a_line_stay", "x\r  y", 10, 3, true, {"", " x", "   y"}},
        LayoutCase{"comma_ends_a_word", "aaaa,bbbb", 10, 3, true, {"", " aaaa,", " bbbb"}},
        LayoutCase{"bound_blank_keeps_words_together", "ab cd\xFF" "efgh", 11, 3, true,
                   {"", " ab", " cd\xFF" "efgh"}},
        LayoutCase{"tab_stops_every_8_after_margin", "a\tb\tc", 30, 2, true,
                   {"", " a       b       c"}},
        LayoutCase{"margin_tags", "<:I:4>x\ry<:I:>\rz", 20, 4, true,
                   {"", "    x", "    y", " z"}},
        LayoutCase{"angle_literals", "<< a < b", 20, 2, true, {"", " < a < b"}},
        LayoutCase{"help_mode_return_tag_is_plain", "<:R:OK> <:R:>", 40, 2, true,
                   {"", " [OK] [Dialog mit ESC verlassen]"}},
        LayoutCase{"unknown_colon_tags_print_nothing", "a<:Q:1><:H:5><:B:9>b", 20, 2, true,
                   {"", " ab"}},
        LayoutCase{"links_keep_their_brackets", "see <PARAMS> and <~B~ack>", 30, 2, true,
                   {"", " see <PARAMS> and <Back>"}},
        LayoutCase{"include_lays_out_other_topic",
                   "top\r<:S:B>\rend\r\x14<B>\r\n<:H:9>\rinc\r", 20, 6, true,
                   {"", " top", "", " inc", " end", ""}},
        LayoutCase{"unknown_include_is_default_topic", "A\r\x14<B>\r\rB<:S:nope>\r", 20, 4,
                   true, {"", " B", " A", ""}, "<B>"},
        LayoutCase{"self_include_does_not_repeat", "A<:S:*>\r", 20, 3, true, {"", " A", ""}},
        LayoutCase{"no_new_line_before_topic_end", "A\rB\r\x14<X>\r", 20, 3, true,
                   {"", " A", " B"}},
        LayoutCase{"long_text_scrolls", "A\rB\rC", 20, 2, true, {" B", " C"}},
        LayoutCase{"paragraph_mode_reflows", "one\rtwo\r\rthree", 20, 3, false,
                   {"  one two", " three", ""}},
        LayoutCase{"paragraph_mode_crlf_counts_once", "one\r\ntwo\r\n\r\nthree", 20, 3, false,
                   {"  one two", " three", ""}}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST_F(MarkupLayout, ColourTagsChangeTheTextAttribute) {
  Lay("a<:C:14>b<:C:>c<:C:x>d", 20, 2);
  // Row 1 of the window is the empty settings line and column 1 is the margin, so "a" stands one
  // cell right of and one below the corner. Tags take no cell, which puts b, c and d directly
  // after it.
  const int x = host::ActiveScreen().winX1, y = host::ActiveScreen().winY1 + 1;
  EXPECT_EQ(AttrAt(x + 1, y), 0x20);
  EXPECT_EQ(AttrAt(x + 2, y), 14);
  EXPECT_EQ(AttrAt(x + 3, y), 0x20);
  EXPECT_EQ(AttrAt(x + 4, y), 0x20);  // a number that does not parse changes nothing
}

struct ZoneRow {
  int x, y;
  uint16_t key;
  std::string label;
  bool operator==(const ZoneRow&) const = default;
};

// Keeps the order of the list, so comparing the result also checks the order in which the zones
// were added.
std::vector<ZoneRow> Zones(const tk::ZoneList& list) {
  std::vector<ZoneRow> out;
  for (const tk::HotZone& z : list.zones) out.push_back({z.X, z.Y, z.Key, z.Label});
  return out;
}

TEST_F(MarkupLayout, QuestionButtonsBecomeZones) {
  tk::TheMarkup().QuestionMode = true;
  tk::TheMarkup().EnglishTexts = true;
  const auto rows = Lay("Q ?\r\r<:R:~Y~es> <:R:~N~o,\xFFnew\xFFname> <:R:>", 48, 5);
  EXPECT_EQ(rows[3], " [Yes] [No,\xFFnew\xFFname] [Leave dialog with ESC]");
  // Columns and rows count from 1 and the tildes take no room: "[Yes]" fills columns 2 to 6, so
  // the next button starts at 8. A letter between tildes becomes the key. The last button has none
  // and gets column * 256 + row instead, which is 23 * 256 + 4 = 5892.
  const std::vector<ZoneRow> expected = {
      {2, 4, 'Y', "[~Y~es]"},
      {8, 4, 'N', "[~N~o,\xFFnew\xFFname]"},
      {23, 4, 23 * 256 + 4, "~[~Leave dialog with ESC~]~"},
  };
  EXPECT_EQ(Zones(zones_), expected);
  EXPECT_EQ(tk::TheMarkup().TagParam, "");  // "<:R:>" was the last tag
}

TEST_F(MarkupLayout, LinksAndLabelsBecomeZones) {
  Lay("see <PARAMS>\r<~B~ack> <:L:go>", 30, 3);
  const std::vector<ZoneRow> expected = {
      {6, 2, 6 * 256 + 2, "~<~PARAMS~>~"},
      {2, 3, 'B', "<~B~ack>"},
      {9, 3, 9 * 256 + 3, "~go~"},
  };
  EXPECT_EQ(Zones(zones_), expected);
}

// Unlimited expansion would multiply the work by 20 at each level and not end, so the main point
// is that Lay returns. The "x" in topic B is the only printable text, and a filled last row shows
// that some of it was still laid out.
TEST_F(MarkupLayout, CyclicAndRepeatedIncludesStayBounded) {
  // Two topics that include each other many times: laid out in bounded work.
  std::string a = "<:H:2>\r", b;
  for (int i = 0; i < 20; ++i) {
    a += "<:S:B>";
    b += "<:S:A>x";
  }
  const auto rows = Lay(a + "\x14<A>\r" + a + "\x14<B>\r" + b, 70, 2);
  EXPECT_FALSE(rows[1].empty());
}

}  // namespace
