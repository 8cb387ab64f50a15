/*
 * Builds the two built-in profiles from one constant slot table. ChargerProfile fills the line
 * settings and copies the rows into a fresh tag table; MorvProfile then overlays the few slots
 * that differ and sets a reference on PENER. The receiver compares that reference with the PENER
 * value it received to choose between the two tables. Each call returns a new, independent
 * profile.
 */
#include "monitor/core/profiles.h"

namespace mon {
namespace {

struct SlotData {
  const char* name;
  uint8_t encoding;
  double divisor;
  double offset;
  const char* picture;
  // The order is a numbering of its own, apart from the slot number: ABSCH_Nr is slot 1 but has
  // order 15.
  uint8_t row, column, order;
};

// Slots 1..67 of the VKR table, in report order.
constexpr SlotData kVkrSlots[] = {
    {"ABSCH_Nr", 1, 1, 1, "#", 10, 12, 15},
    {"ERRBITS", 1, 1, 0, "#####", 4, 18, 1},
    {"P_MAX", 1, 655.35, 0, "####.##", 4, 71, 11},
    {"P_SEK", 1, 2.62144, 0, "######", 8, 72, 14},
    {"P_PRIM", 1, 2.62144, 0, "######", 6, 72, 12},
    {"F_OUT", 1, 0.1398096, 0, "######", 7, 72, 13},
    {"U_BATT", 1, 131.072, 0, "####.##", 8, 34, 6},
    {"I_BATT", 1, 327.68, 0, "#####.###", 8, 14, 3},
    {"I_NETZ", 1, 741.455, 0, "#####.###", 6, 14, 2},
    {"T_END", 4, 327.68, 0, "###.##", 4, 53, 7},
    {"T1BATT", 2, 327.68, 0, "###.##", 6, 53, 8},
    {"T2BATT", 2, 327.68, 0, "###.##", 7, 53, 9},
    {"T_BATT", 2, 327.68, 0, "###.##", 8, 53, 10},
    {"U_NETZ", 1, 163.84, 0, "####.##", 6, 34, 5},
    {"U_NESP", 1, 163.84, 0, "####.##", 4, 34, 4},
    {"GZEIT", 1, 6000, 0, "#####.#", 12, 54, 51},
    {"GLADU", 1, 3600, 0, "#####.#", 14, 54, 52},
    {"GENER", 1, 28.8, 0, "#######", 16, 54, 53},
    {"PZEIT", 0, 6000, 0, "#####.#", 12, 72, 65},
    {"PLADU", 0, 3600, 0, "#####.#", 14, 72, 66},
    {"PENER", 0, 28.8, 0, "#######", 16, 72, 67},
    {"UBMAX", 1, 131.072, 0, "####.##", 20, 54, 55},
    {"UBMIN", 1, 131.072, 0, "####.##", 18, 54, 54},
    {"TBMAX", 2, 327.68, 0, "####.##", 24, 54, 57},
    {"TBMIN", 2, 327.68, 0, "####.##", 22, 54, 56},
    {"ZEIT0", 1, 6000, 0, "#####.#", 12, 14, 16},
    {"LADU0", 1, 3600, 0, "#####.#", 14, 14, 17},
    {"ENER0", 1, 28.8, 0, "#######", 16, 14, 18},
    {"UBMAX0", 1, 131.072, 0, "####.##", 20, 14, 20},
    {"UBMIN0", 1, 131.072, 0, "####.##", 18, 14, 19},
    {"TBMAX0", 2, 327.68, 0, "####.##", 24, 14, 22},
    {"TBMIN0", 2, 327.68, 0, "####.##", 22, 14, 21},
    {"ZEIT1", 1, 6000, 0, "#####.#", 12, 22, 23},
    {"LADU1", 1, 3600, 0, "#####.#", 14, 22, 24},
    {"ENER1", 1, 28.8, 0, "#######", 16, 22, 25},
    {"UBMAX1", 1, 131.072, 0, "####.##", 20, 22, 27},
    {"UBMIN1", 1, 131.072, 0, "####.##", 18, 22, 26},
    {"TBMAX1", 2, 327.68, 0, "####.##", 24, 22, 29},
    {"TBMIN1", 2, 327.68, 0, "####.##", 22, 22, 28},
    {"ZEIT2", 1, 6000, 0, "#####.#", 12, 30, 30},
    {"LADU2", 1, 3600, 0, "#####.#", 14, 30, 31},
    {"ENER2", 1, 28.8, 0, "#######", 16, 30, 32},
    {"UBMAX2", 1, 131.072, 0, "####.##", 20, 30, 34},
    {"UBMIN2", 1, 131.072, 0, "####.##", 18, 30, 33},
    {"TBMAX2", 2, 327.68, 0, "####.##", 24, 30, 36},
    {"TBMIN2", 2, 327.68, 0, "####.##", 22, 30, 35},
    {"ZEIT3", 1, 6000, 0, "#####.#", 12, 38, 37},
    {"LADU3", 1, 3600, 0, "#####.#", 14, 38, 38},
    {"ENER3", 1, 28.8, 0, "#######", 16, 38, 39},
    {"UBMAX3", 1, 131.072, 0, "####.##", 20, 38, 41},
    {"UBMIN3", 1, 131.072, 0, "####.##", 18, 38, 40},
    {"TBMAX3", 2, 327.68, 0, "####.##", 24, 38, 43},
    {"TBMIN3", 2, 327.68, 0, "####.##", 22, 38, 42},
    {"ZEIT4", 1, 6000, 0, "#####.#", 12, 46, 44},
    {"LADU4", 1, 3600, 0, "#####.#", 14, 46, 45},
    {"ENER4", 1, 28.8, 0, "#######", 16, 46, 46},
    {"UBMAX4", 1, 131.072, 0, "####.##", 20, 46, 48},
    {"UBMIN4", 1, 131.072, 0, "####.##", 18, 46, 47},
    {"TBMAX4", 2, 327.68, 0, "####.##", 24, 46, 50},
    {"TBMIN4", 2, 327.68, 0, "####.##", 22, 46, 49},
    {"TZEIT", 1, 6000, 0, "#######.#", 12, 62, 58},
    {"TLADU", 1, 3600, 0, "#######.#", 14, 62, 59},
    {"TENER", 1, 28.8, 0, "#########", 16, 62, 60},
    {"UBMAX_T", 1, 131.072, 0, "######.##", 20, 62, 62},
    {"UBMIN_T", 1, 131.072, 0, "######.##", 18, 62, 61},
    {"TBMAX_T", 2, 327.68, 0, "######.##", 24, 62, 64},
    {"TBMIN_T", 2, 327.68, 0, "######.##", 22, 62, 63},
};
// A row's position is its slot number, so a missing or extra row would shift every slot after it;
// the count must also equal reportWords below.
static_assert(std::size(kVkrSlots) == 67);

// MORV counts energy in Ah-like units (÷ 3600) and sends PENER unsigned.
struct MorvChange {
  // Index into the finished tag table, counted from 1 like the report's words.
  int slot;
  uint8_t encoding;
  double divisor;
  const char* picture;
};
// Slots 18 and 21 are GENER and PENER, 28 to 56 in steps of seven are ENER0 to ENER4, and 63 is
// TENER. Only PENER changes its encoding, from 0 to 1; the others had 1 already.
constexpr MorvChange kMorvChanges[] = {
    {18, 1, 3600, "#####.#"}, {21, 1, 3600, "#####.#"},   {28, 1, 3600, "#####.#"},
    {35, 1, 3600, "#####.#"}, {42, 1, 3600, "#####.#"},   {49, 1, 3600, "#####.#"},
    {56, 1, 3600, "#####.#"}, {63, 1, 3600, "######.##"},
};
// The receiver tests this only for being nonzero: a PENER value of 0 under a nonzero reference
// moves it one profile down, from MORV to VKR.
constexpr double kMorvProfileKey = 111;

// Both profiles share baud, parity, word size, word count and slot 0, so the receiver can change
// between them without setting the line again and can decode one report with either table.
LinkProfile ChargerProfile(const char* name, int16_t alternate) {
  LinkProfile p;
  p.name = name;
  p.baud = 9600;
  p.parity = 'e';
  p.stopBits = 1;
  // With 67 data words and a marker at each end, a report takes (67 + 2) * 4 = 276 bytes.
  p.wordSize = 4;
  p.alternateProfile = alternate;
  p.reportWords = 67;
  p.tagCount = 67;
  // This replaces the whole table, so it must come before the loop.
  p.table = EmptyTagTable();
  // Slot 0 keeps what EmptyTagTable gave it; the receiver derives the frame marker from its
  // reference.
  int index = 1;
  for (const SlotData& d : kVkrSlots) {
    TagRecord& slot = p.table[index++];
    slot.name = d.name;
    slot.encoding = d.encoding;
    slot.divisor = d.divisor;
    slot.offset = d.offset;
    slot.picture = d.picture;
    slot.row = d.row;
    slot.column = d.column;
    slot.order = d.order;
  }
  return p;
}

}  // namespace

LinkProfile VkrProfile() { return ChargerProfile("VKR", kMorvProfile); }

LinkProfile MorvProfile() {
  LinkProfile p = ChargerProfile("MORV", kVkrProfile);
  // Name, offset, position and order stay as VKR has them.
  for (const MorvChange& c : kMorvChanges) {
    TagRecord& slot = p.table[c.slot];
    slot.encoding = c.encoding;
    slot.divisor = c.divisor;
    slot.picture = c.picture;
  }
  p.table[kPenerSlot].reference = kMorvProfileKey;
  return p;
}

}  // namespace mon
