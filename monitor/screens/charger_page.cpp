/*
 * Builds the charger page as plain CP437 text rows and puts them on the screen. Join and Rule turn
 * lists of cell widths into bordered rows, the small helpers above ChargerFrameLines wrap them for
 * one kind of row, and ChargerFrameLines stacks the results into 25 rows. DrawChargerFrame writes
 * those rows, or falls back to the page lines stored with the profile when there is no built-in
 * frame. The text is position-dependent: a changed cell width moves the columns of everything to
 * its right.
 */
#include "monitor/screens/charger_page.h"

#include "monitor/core/core_session.h"

#include <array>
#include <span>

#include "monitor/core/profiles.h"
#include "monitor/core/receiver.h"
#include "monitor/core/settings.h"
#include "monitor/core/tag_table.h"
#include "platform/screen.h"

namespace mon {

namespace {

// Box-drawing characters of the frame.
constexpr char kVertical = '\xB3';
constexpr char kHorizontal = '\xC4';
constexpr char kTopLeft = '\xDA';
constexpr char kTopRight = '\xBF';
constexpr char kBottomLeft = '\xC0';
constexpr char kBottomRight = '\xD9';
constexpr char kTeeRight = '\xC3';  // ├
constexpr char kTeeLeft = '\xB4';   // ┤
constexpr char kTeeDown = '\xC2';   // ┬
constexpr char kTeeUp = '\xC1';     // ┴
constexpr char kCross = '\xC5';

// Both width lists must fill this exactly: 22+17+17+18 is 74 plus five borders, and the nine table
// cells are 69 plus ten borders, 79 each time.
constexpr int kFrameWidth = 79;
constexpr int kTitleEnd = 78;  // last column before the title's right border

// Cell widths between the borders: the value block above the table, and the table
// (caption, five sections, sum, total, calculated).
constexpr std::array<int, 4> kBlockWidths = {22, 17, 17, 18};
constexpr std::array<int, 9> kTableWidths = {11, 7, 7, 7, 7, 7, 7, 9, 7};
// Rows 18 to 25 leave out the calculated column; the key hints stand there.
constexpr std::span<const int> kShortTableWidths{kTableWidths.data(), 8};
// Where the value block's dividers meet the table's top rule.
constexpr std::array<int, 3> kBlockDividerColumns = {24, 42, 60};

struct Texts {
  std::string_view english;
  std::string_view german;
  std::string_view Pick(bool inEnglish) const { return inEnglish ? english : german; }
};

// The widths decide how many cells a row has. Cells not supplied come out blank and surplus ones
// are ignored, so a caption alone is enough for a whole table row. The right border follows the
// last cell, the divider every other one.
std::string Join(char left, char between, char right, std::span<const int> widths,
                 std::span<const std::string_view> cells) {
  std::string line(1, left);
  for (std::size_t i = 0; i < widths.size(); ++i) {
    std::string cell(i < cells.size() ? cells[i] : std::string_view{});
    // Pads a short text and cuts a long one, so a caption can't push the borders out of line.
    // "Abschnitt:" is 10 characters and gets one blank in the 11-wide column.
    cell.resize(widths[i], ' ');
    line += cell;
    line += i + 1 < widths.size() ? between : right;
  }
  return line;
}

std::string Rule(char left, char between, char right, std::span<const int> widths) {
  std::string line(1, left);
  for (std::size_t i = 0; i < widths.size(); ++i) {
    line.append(widths[i], kHorizontal);
    line += i + 1 < widths.size() ? between : right;
  }
  return line;
}

// The list's backing array lives until the call ends, which is long enough because Join copies the
// cells into its result.
std::string Boxed(std::span<const int> widths, std::initializer_list<std::string_view> cells) {
  return Join(kVertical, kVertical, kVertical, widths, {cells.begin(), cells.size()});
}

// The profile is used as an index from 1, so it has to be 1 or 2; ChargerFrameLines returns before
// calling this for other numbers.
std::string TitleLine(int profile, bool english, int comPort, std::string_view versionText) {
  static constexpr Texts kTitles[] = {
      {"\xB3 VKR  - monitor program on COM", "\xB3 VKR  - Monitorprogramm an COM"},
      {"\xB3 MORV - monitor program on COM", "\xB3 MORV - Monitorprogramm an COM"},
  };
  std::string line(kTitles[profile - 1].Pick(english));
  line += std::to_string(comPort);
  line += ":  Version ";
  line += versionText;
  line.resize(kTitleEnd, ' ');  // a longer version text is cut so the border stays
  line += kVertical;
  return line;
}

std::string BlockRow(bool english, Texts a, Texts b, Texts c, Texts d) {
  return Boxed(kBlockWidths, {a.Pick(english), b.Pick(english), c.Pick(english), d.Pick(english)});
}

std::string SectionHeader(int profile, bool english) {
  // clang-format off
  static constexpr std::array<Texts, 5> kChargerSections = {{
      {"sect.1", "Absch.1"}, {"sect.2", "Absch.2"}, {"sect.3", "Absch.3"},
      {"sect.4", "Absch.4"}, {"sect.5", "Absch.5"}}};
  static constexpr std::array<Texts, 5> kBatterySections = {{
      {"1 wait", "1warten"}, {"2prechg", "2prechg"}, {"3charge", "3charge"},
      {"4ovrchg", "4ovrchg"}, {"5 done", "5fertig"}}};
  const auto& sections = profile == kMorvProfile ? kBatterySections : kChargerSections;
  // Cells 1 to 5 stay empty here and are filled from the section names below. The literals are
  // split after \xC4 because a hex escape swallows all hex digits that follow it, and "5" would be
  // one; the same goes for the "C" after \xF8 and \xC4 elsewhere.
  std::array<std::string_view, 9> cells = {
      english ? " section:" : "Abschnitt:", "", "", "", "", "",
      english ? "sum 1\xC4" "5" : "Ges.1\xC4" "5", english ? "  total" : "  Total",
      english ? "calc.\xE4" : " gew.\xE4"};
  // clang-format on
  for (std::size_t i = 0; i < sections.size(); ++i) cells[i + 1] = sections[i].Pick(english);
  return Join(kVertical, kVertical, kVertical, kTableWidths, cells);
}

// On the battery system the energy row holds its amp-hour counters, named on this rule.
std::string CounterRule() {
  // The dash strings match the cell widths 7, 9 and 11. Join pads with blanks, so a shorter one
  // would leave a hole in the rule.
  const std::string_view dashes7 = "\xC4\xC4\xC4\xC4\xC4\xC4\xC4";
  const std::string_view dashes9 = "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4";
  const std::string_view dashes11 = "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4";
  // clang-format off
  const std::array<std::string_view, 9> cells = {
      dashes11, " Pilot\xC4", "Ovr\xC4" "Chg", "Dis\xC4" "Chg", "NormChg", "FastChg",
      dashes7, dashes9, "NextEqu"};
  // clang-format on
  return Join(kTeeRight, kCross, kVertical, kTableWidths, cells);
}

std::string TableTop() {
  std::string line = Rule(kTeeRight, kTeeDown, kTeeLeft, kTableWidths);
  // Columns count from 1, string positions from 0. The block's dividers at 24, 42 and 60 miss the
  // table's own at 13, 21, 29, 37, 45, 53, 61 and 71, so each replaces a plain dash and no
  // junction is lost.
  for (int column : kBlockDividerColumns) line[column - 1] = kTeeUp;
  return line;
}

std::string ShortRow(std::string_view caption, std::string_view hint) {
  return Boxed(kShortTableWidths, {caption}) + std::string(hint);
}

std::string ShortRule(char left, char between, char right, std::string_view hint) {
  return Rule(left, between, right, kShortTableWidths) + std::string(hint);
}

}  // namespace

// Each push_back is one screen row, in order from the top. Inserting or dropping one shifts all
// rows below it against the values that are drawn into the frame separately.
std::vector<std::string> ChargerFrameLines(int profile, bool english, int comPort,
                                           std::string_view versionText) {
  if (profile != kVkrProfile && profile != kMorvProfile) return {};
  const bool morv = profile == kMorvProfile;
  const std::string rule = Rule(kTeeRight, kCross, kTeeLeft, kTableWidths);
  const auto tableRow = [](std::string_view caption) { return Boxed(kTableWidths, {caption}); };
  // clang-format off
  const Texts degrees1{"Tbat1[\xF8" "C]:", "Tbat1[\xF8" "C]:"};
  // Only the German battery page gets its own caption for this row; the English text is the same
  // for both profiles.
  std::string energyCaption(english ? "energy [Wh]" : (morv ? "Z[Ah]&E[Wh]" : "Energie[Wh]"));

  std::vector<std::string> lines;
  lines.push_back(kTopLeft + std::string(kFrameWidth - 2, kHorizontal) + kTopRight);
  lines.push_back(TitleLine(profile, english, comPort, versionText));
  lines.push_back(Rule(kTeeRight, kTeeDown, kTeeLeft, kBlockWidths));
  lines.push_back(BlockRow(english, {"status VKR4:", "Status VKR4:"}, {"Um_pk[V]:", "Un_sp[V]:"},
                           {"Tpstg[\xF8" "C]:", "Tends[\xF8" "C]:"},
                           {"power [%]:", "Poti  [%]:"}));
  lines.push_back(Boxed(kBlockWidths, {}));
  lines.push_back(BlockRow(english, {"Imains[Amp]:", "Inetz [Amp]:"}, {"Umeff[V]:", "Uneff[V]:"},
                           degrees1, {"Pprim [W]:", "Pprim [W]:"}));
  lines.push_back(Boxed(kBlockWidths, {"", "", "Tbat2[\xF8" "C]:", "F_out[Hz]:"}));
  lines.push_back(BlockRow(english, {"Ibatt [Amp]:", "Ibatt [Amp]:"}, {"Ubatt[V]:", "Ubatt[V]:"},
                           {"Tbatt[\xF8" "C]:", "Tbatt[\xF8" "C]:"},
                           {"Psec  [W]:", "Psek  [W]:"}));
  lines.push_back(TableTop());
  lines.push_back(SectionHeader(profile, english));
  lines.push_back(rule);
  lines.push_back(tableRow(english ? "time  [min]" : "Zeit  [min]"));
  lines.push_back(rule);
  lines.push_back(tableRow(english ? "charge [Ah]" : "Ladung [Ah]"));
  lines.push_back(morv ? CounterRule() : rule);
  lines.push_back(tableRow(energyCaption));
  // Row 17 closes the calculated column with a corner at column 79. Its cross at column 71 carries
  // on downwards as the right border of the narrower rows.
  lines.push_back(Rule(kTeeRight, kCross, kBottomRight, kTableWidths));
  // From here the table ends at column 71 and a hint may use the 8 columns up to 79. The hints
  // read downwards, and word order decides which rows they take: German starts a row earlier
  // ("Hilfe", "mit", "<F1>"), English ends a row later ("press", "<F1>", "for help").
  lines.push_back(ShortRow("UB min. [V]", english ? "" : " Hilfe"));
  lines.push_back(ShortRule(kTeeRight, kCross, kTeeLeft, english ? " press" : "  mit"));
  lines.push_back(ShortRow("UB max. [V]", "  <F1>"));
  lines.push_back(ShortRule(kTeeRight, kCross, kTeeLeft, english ? "for help" : ""));
  lines.push_back(ShortRow("TB min.[\xF8" "C]", english ? "" : "beenden"));
  lines.push_back(ShortRule(kTeeRight, kCross, kTeeLeft, english ? " press" : "  mit"));
  lines.push_back(ShortRow("TB max.[\xF8" "C]", " <F10>"));
  lines.push_back(ShortRule(kBottomLeft, kTeeUp, kBottomRight, english ? "to quit" : ""));
  // clang-format on
  return lines;
}

void DrawPageLines(const std::vector<PageLine>& pageLines) {
  host::Screen& screen = host::ActiveScreen();
  // Cell by cell: text up to column 80 of row 25 must not scroll the page.
  for (const PageLine& line : pageLines) {
    // The first character lands on line.column itself, and what would pass the right edge is
    // dropped. On 80 columns a text starting at 78 shows three characters. The cast keeps bytes
    // above 0x7F, such as frame characters, positive where char is signed.
    for (std::size_t i = 0; i < line.text.size(); ++i) {
      const int column = line.column + static_cast<int>(i);
      if (column > host::kScreenCols) break;
      screen.Put(column, line.row, {static_cast<uint8_t>(line.text[i]), screen.textAttr});
    }
  }
}

void DrawChargerFrame(const CoreSession& session, std::string_view versionText) {
  const Settings& settings = session.settings;
  const int16_t profile = session.tags.activeProfile;
  host::Screen& screen = host::ActiveScreen();
  // The rows below are written without positioning the cursor, so they depend on starting from the
  // cleared screen.
  screen.ClrScr();
  const std::vector<std::string> lines =
      ChargerFrameLines(profile, settings.english, settings.comPort, versionText);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The last row without a line end, so the page does not scroll.
    if (i + 1 < lines.size())
      screen.WriteLn(lines[i]);
    else
      screen.Write(lines[i]);
  }
  // An active profile number outside 1 to the profile count leaves the screen blank. The range is
  // tested before Profile is asked for it.
  const bool known = profile >= 1 && profile <= ProfileCount(session.tags);
  if (lines.empty() && known) DrawPageLines(Profile(session.tags, profile).pageLines);
}

}  // namespace mon
