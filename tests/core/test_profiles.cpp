/*
 * Compares the two built-in charger profiles with tables written out here by hand. The rows are
 * strings with fields parted by bars; Fields splits them and ExpectRow checks one against the
 * table entry of its slot. The MORV table is listed as differences, which MorvExpectation lays
 * over the VKR rows before the same check runs. The end markers, line settings and the default
 * registry are tested apart from the rows.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "monitor/core/profiles.h"
#include "monitor/core/tag_table.h"

namespace mon {
namespace {

// The charger table as the device documentation lists it:
// slot|name|encoding|divisor|offset|picture|row|column|order
const char* const kVkrRows[] = {
    "1|ABSCH_Nr|1|1|1|#|10|12|15",
    "2|ERRBITS|1|1|0|#####|4|18|1",
    "3|P_MAX|1|655.35|0|####.##|4|71|11",
    "4|P_SEK|1|2.62144|0|######|8|72|14",
    "5|P_PRIM|1|2.62144|0|######|6|72|12",
    "6|F_OUT|1|0.1398096|0|######|7|72|13",
    "7|U_BATT|1|131.072|0|####.##|8|34|6",
    "8|I_BATT|1|327.68|0|#####.###|8|14|3",
    "9|I_NETZ|1|741.455|0|#####.###|6|14|2",
    "10|T_END|4|327.68|0|###.##|4|53|7",
    "11|T1BATT|2|327.68|0|###.##|6|53|8",
    "12|T2BATT|2|327.68|0|###.##|7|53|9",
    "13|T_BATT|2|327.68|0|###.##|8|53|10",
    "14|U_NETZ|1|163.84|0|####.##|6|34|5",
    "15|U_NESP|1|163.84|0|####.##|4|34|4",
    "16|GZEIT|1|6000|0|#####.#|12|54|51",
    "17|GLADU|1|3600|0|#####.#|14|54|52",
    "18|GENER|1|28.8|0|#######|16|54|53",
    "19|PZEIT|0|6000|0|#####.#|12|72|65",
    "20|PLADU|0|3600|0|#####.#|14|72|66",
    "21|PENER|0|28.8|0|#######|16|72|67",
    "22|UBMAX|1|131.072|0|####.##|20|54|55",
    "23|UBMIN|1|131.072|0|####.##|18|54|54",
    "24|TBMAX|2|327.68|0|####.##|24|54|57",
    "25|TBMIN|2|327.68|0|####.##|22|54|56",
    "26|ZEIT0|1|6000|0|#####.#|12|14|16",
    "27|LADU0|1|3600|0|#####.#|14|14|17",
    "28|ENER0|1|28.8|0|#######|16|14|18",
    "29|UBMAX0|1|131.072|0|####.##|20|14|20",
    "30|UBMIN0|1|131.072|0|####.##|18|14|19",
    "31|TBMAX0|2|327.68|0|####.##|24|14|22",
    "32|TBMIN0|2|327.68|0|####.##|22|14|21",
    "33|ZEIT1|1|6000|0|#####.#|12|22|23",
    "34|LADU1|1|3600|0|#####.#|14|22|24",
    "35|ENER1|1|28.8|0|#######|16|22|25",
    "36|UBMAX1|1|131.072|0|####.##|20|22|27",
    "37|UBMIN1|1|131.072|0|####.##|18|22|26",
    "38|TBMAX1|2|327.68|0|####.##|24|22|29",
    "39|TBMIN1|2|327.68|0|####.##|22|22|28",
    "40|ZEIT2|1|6000|0|#####.#|12|30|30",
    "41|LADU2|1|3600|0|#####.#|14|30|31",
    "42|ENER2|1|28.8|0|#######|16|30|32",
    "43|UBMAX2|1|131.072|0|####.##|20|30|34",
    "44|UBMIN2|1|131.072|0|####.##|18|30|33",
    "45|TBMAX2|2|327.68|0|####.##|24|30|36",
    "46|TBMIN2|2|327.68|0|####.##|22|30|35",
    "47|ZEIT3|1|6000|0|#####.#|12|38|37",
    "48|LADU3|1|3600|0|#####.#|14|38|38",
    "49|ENER3|1|28.8|0|#######|16|38|39",
    "50|UBMAX3|1|131.072|0|####.##|20|38|41",
    "51|UBMIN3|1|131.072|0|####.##|18|38|40",
    "52|TBMAX3|2|327.68|0|####.##|24|38|43",
    "53|TBMIN3|2|327.68|0|####.##|22|38|42",
    "54|ZEIT4|1|6000|0|#####.#|12|46|44",
    "55|LADU4|1|3600|0|#####.#|14|46|45",
    "56|ENER4|1|28.8|0|#######|16|46|46",
    "57|UBMAX4|1|131.072|0|####.##|20|46|48",
    "58|UBMIN4|1|131.072|0|####.##|18|46|47",
    "59|TBMAX4|2|327.68|0|####.##|24|46|50",
    "60|TBMIN4|2|327.68|0|####.##|22|46|49",
    "61|TZEIT|1|6000|0|#######.#|12|62|58",
    "62|TLADU|1|3600|0|#######.#|14|62|59",
    "63|TENER|1|28.8|0|#########|16|62|60",
    "64|UBMAX_T|1|131.072|0|######.##|20|62|62",
    "65|UBMIN_T|1|131.072|0|######.##|18|62|61",
    "66|TBMAX_T|2|327.68|0|######.##|24|62|64",
    "67|TBMIN_T|2|327.68|0|######.##|22|62|63",
};

// Slots where the MORV table differs: slot|name|encoding|divisor|picture|reference
const char* const kMorvRows[] = {
    "18|GENER|1|3600|#####.#|0", "21|PENER|1|3600|#####.#|111", "28|ENER0|1|3600|#####.#|0",
    "35|ENER1|1|3600|#####.#|0", "42|ENER2|1|3600|#####.#|0",   "49|ENER3|1|3600|#####.#|0",
    "56|ENER4|1|3600|#####.#|0", "63|TENER|1|3600|######.##|0",
};

// Splits at the bars, so a VKR row gives nine fields (index 0 to 8) and a MORV row six. Empty
// fields in the middle are kept, but getline yields none after a bar that ends the row.
std::vector<std::string> Fields(const char* row) {
  std::vector<std::string> out;
  std::stringstream in(row);
  std::string field;
  while (std::getline(in, field, '|')) out.push_back(field);
  return out;
}

// Text that is no number gives 0, so a mistyped slot number would be compared with the end marker
// in entry 0 and fail there.
int Int(const std::string& s) { return std::atoi(s.c_str()); }
double Real(const std::string& s) { return std::strtod(s.c_str(), nullptr); }

// Expects the nine fields of a VKR row. The slot number is the table index, as entry 0 is an end
// marker, and at() throws for a slot beyond the table. The reference is not among the fields; the
// tests check it themselves.
void ExpectRow(const LinkProfile& p, const std::vector<std::string>& f) {
  const TagRecord& r = p.table.at(Int(f[0]));
  SCOPED_TRACE("slot " + f[0]);
  EXPECT_EQ(r.name, f[1]);
  EXPECT_EQ(r.encoding, Int(f[2]));
  EXPECT_DOUBLE_EQ(r.divisor, Real(f[3]));
  EXPECT_DOUBLE_EQ(r.offset, Real(f[4]));
  EXPECT_EQ(r.picture, f[5]);
  EXPECT_EQ(r.row, Int(f[6]));
  EXPECT_EQ(r.column, Int(f[7]));
  EXPECT_EQ(r.order, Int(f[8]));
  // A table fresh from its builder carries no reading yet.
  EXPECT_EQ(r.marked, 0);
  EXPECT_EQ(r.value, 0.0);
}

// The MORV rows applied over the VKR rows.
std::map<int, std::vector<std::string>> MorvExpectation() {
  std::map<int, std::vector<std::string>> rows;
  // Keyed by slot, so a slot listed twice would leave fewer than 67 entries, which the MORV test
  // counts.
  for (const char* row : kVkrRows) rows[Int(Fields(row)[0])] = Fields(row);
  for (const char* row : kMorvRows) {
    const auto m = Fields(row);
    // The slot must be among the VKR rows: operator[] would otherwise create an empty row, and the
    // assignments below would write outside it.
    auto& f = rows[Int(m[0])];
    f[1] = m[1];
    f[2] = m[2];
    f[3] = m[3];
    // The index shifts by one because MORV rows have no offset field. Slot 21 thus gets encoding
    // 1, divisor 3600 and picture #####.#, and keeps offset 0, row 16, column 72 and order 67. The
    // reference in m[5] is left for the test to compare.
    f[5] = m[4];
  }
  return rows;
}

void ExpectEndMarkers(const LinkProfile& p) {
  for (int i : {0, kLastSlot}) {
    const TagRecord& r = p.table[i];
    SCOPED_TRACE("end marker " + std::to_string(i));
    EXPECT_EQ(r.name, "EOT");
    EXPECT_EQ(r.encoding, 1);
    EXPECT_EQ(r.divisor, 1.0);
    EXPECT_EQ(r.offset, 0.0);
    EXPECT_EQ(r.picture, "");
    EXPECT_EQ(r.row + r.column + r.order, 0);
    // 0x80008000 is 2147516416 without a sign; less 4294967296 that is -2147450880, which still
    // fits in 32 signed bits.
    EXPECT_EQ(r.reference, -2147450880.0);
    // Rounded to 32 bits the reference is the frame marker's bit pattern.
    EXPECT_EQ(static_cast<uint32_t>(static_cast<int32_t>(r.reference)), 0x80008000u);
  }
}

TEST(Profiles, VkrTableHoldsEveryListedSlot) {
  // Guards the list itself: a row lost from it would otherwise just go unchecked.
  ASSERT_EQ(std::size(kVkrRows), 67u);
  const LinkProfile p = VkrProfile();
  for (const char* row : kVkrRows) ExpectRow(p, Fields(row));
  ExpectEndMarkers(p);
  EXPECT_EQ(p.table[kPenerSlot].reference, 0.0);
}

// Checks all 67 slots, not just the eight listed, so an unintended change in another slot is found
// too.
TEST(Profiles, MorvTableDiffersOnlyInEnergySlots) {
  const LinkProfile p = MorvProfile();
  const auto rows = MorvExpectation();
  // Still 67 after the overlay, so no MORV row brought in a slot of its own.
  ASSERT_EQ(rows.size(), 67u);
  for (const auto& [slot, fields] : rows) ExpectRow(p, fields);
  ExpectEndMarkers(p);
  for (const char* row : kMorvRows) {
    const auto m = Fields(row);
    // Slot 21 is the one row with a reference other than 0, namely 111.
    EXPECT_EQ(p.table[Int(m[0])].reference, Real(m[5])) << m[1];
  }
}

TEST(Profiles, LineSettingsAndAlternates) {
  struct Case {
    LinkProfile profile;
    int alternate;
  };
  // Each charger profile names the other as its alternate; apart from that, the settings checked
  // here are the same for both.
  const Case cases[] = {{VkrProfile(), kMorvProfile}, {MorvProfile(), kVkrProfile}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.profile.baud, 9600);
    EXPECT_EQ(c.profile.parity, 'e');
    EXPECT_EQ(c.profile.stopBits, 1);
    EXPECT_EQ(c.profile.wordSize, 4);
    EXPECT_EQ(c.profile.alternateProfile, c.alternate);
    EXPECT_EQ(c.profile.reportWords, 67);
    EXPECT_EQ(c.profile.tagCount, 67);
  }
}

TEST(Profiles, ShippedRegistryHoldsBothChargerProfilesInOrder) {
  // Default-constructed, with nothing registered by the test.
  const TagTableState tags;
  ASSERT_EQ(ProfileCount(tags), 2);
  EXPECT_EQ(Profile(tags, kVkrProfile).table[kPenerSlot].reference, 0.0);
  // The reference of this slot tells the two tables apart: it is 0 in VKR and not in MORV, so
  // swapped profiles would fail here.
  EXPECT_NE(Profile(tags, kMorvProfile).table[kPenerSlot].reference, 0.0);
  EXPECT_EQ(tags.activeProfile, 1);
  // Profile numbers start at 1, so 0 means that none is locked yet.
  EXPECT_EQ(tags.lockedProfile, 0);
}

}  // namespace
}  // namespace mon
