/*
 * Checks the path from the raw bytes of a report word to a named value. DecodeWord turns the bytes
 * into a number according to the slot's encoding, StoreWord scales it into the slot, and
 * GetTagValue finds it by name in the active profile. The state holds several profiles with a
 * table of values each, and activeProfile decides which one the lookups see. The remaining tests
 * cover registering profiles, the device kind that follows from the report length, and the KMZ
 * divisor that depends on the km constant.
 */
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <stdexcept>
#include <string>

#include "monitor/core/profiles.h"
#include "monitor/core/tag_table.h"

namespace mon {
namespace {

class TagTableTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for every test, so each one starts with the two shipped
  // profiles and kVkrProfile active.
  TagTableState tags;
};

// A profile of another device kind, with the named tags in the given slots.
LinkProfile TestProfile(int reportWords, std::initializer_list<std::pair<int, const char*>> tags) {
  LinkProfile p;
  p.reportWords = static_cast<int16_t>(reportWords);
  // Lookups search up to tagCount, so by default every report word can be found; a test that needs
  // a shorter search lowers it afterwards.
  p.tagCount = static_cast<int16_t>(reportWords);
  p.table = EmptyTagTable();
  for (const auto& [slot, name] : tags) {
    p.table[slot].name = name;
    // Unsigned with divisor 1, so a raw word would be stored unscaled.
    p.table[slot].encoding = 1;
    p.table[slot].divisor = 1;
  }
  return p;
}

struct DecodeCase {
  std::array<uint8_t, 4> bytes;  // b0 first
  int wordSize;
  int encoding;
  std::optional<double> decoded;  // nullopt: the slot keeps its value
  bool invalid;
};

// As the cases show, encoding 0 is signed and 1 unsigned over the whole word. Encodings 2 and 3
// read the low 16 bits as signed, and 4 reads them as unsigned; in a 4-byte word these three mark
// the report invalid when an upper byte is used. Encoding 3 also rejects negative values:
// 0x00008000 decodes to -32768 and is invalid there, but valid with encoding 2.
const DecodeCase kDecodeCases[] = {
    // 0xFFFFFFFF
    {{0xFF, 0xFF, 0xFF, 0xFF}, 4, 0, -1, false},
    {{0xFF, 0xFF, 0xFF, 0xFF}, 4, 1, 4294967295.0, false},
    {{0xFF, 0xFF, 0xFF, 0xFF}, 4, 2, -1, true},
    {{0xFF, 0xFF, 0xFF, 0xFF}, 4, 3, -1, true},
    {{0xFF, 0xFF, 0xFF, 0xFF}, 4, 4, 65535, true},
    // 0x00008000
    {{0x00, 0x80, 0x00, 0x00}, 4, 0, 32768, false},
    {{0x00, 0x80, 0x00, 0x00}, 4, 1, 32768, false},
    {{0x00, 0x80, 0x00, 0x00}, 4, 2, -32768, false},
    {{0x00, 0x80, 0x00, 0x00}, 4, 3, -32768, true},
    {{0x00, 0x80, 0x00, 0x00}, 4, 4, 32768, false},
    // 0xFFFF8000: signed 32-bit is fine, the 16-bit encodings see a used upper half
    {{0x00, 0x80, 0xFF, 0xFF}, 4, 0, -32768, false},
    {{0x00, 0x80, 0xFF, 0xFF}, 4, 2, -32768, true},
    // only one upper byte set
    {{0x00, 0x00, 0x01, 0x00}, 4, 2, 0, true},
    {{0x00, 0x00, 0x00, 0x01}, 4, 4, 0, true},
    {{0x00, 0x00, 0x01, 0x00}, 4, 1, 65536, false},
    // 0x80000000 and little-endian order
    {{0x00, 0x00, 0x00, 0x80}, 4, 0, -2147483648.0, false},
    {{0x00, 0x00, 0x00, 0x80}, 4, 1, 2147483648.0, false},
    {{0x78, 0x56, 0x34, 0x12}, 4, 1, 305419896, false},
    {{0x34, 0x12, 0x00, 0x00}, 4, 3, 4660, false},
    {{0x00, 0x00, 0x00, 0x00}, 4, 3, 0, false},  // 0 is not negative
    // 2-byte words: bytes 2 and 3 are not part of the word
    {{0xFF, 0xFF, 0xAA, 0xAA}, 2, 0, -1, false},
    {{0xFF, 0xFF, 0xAA, 0xAA}, 2, 1, 65535, false},
    {{0xFF, 0xFF, 0xAA, 0xAA}, 2, 2, -1, false},
    {{0xFF, 0xFF, 0xAA, 0xAA}, 2, 3, -1, true},
    {{0xFF, 0xFF, 0xAA, 0xAA}, 2, 4, 65535, false},
    {{0x00, 0x80, 0xAA, 0xAA}, 2, 2, -32768, false},
    {{0x00, 0x80, 0xAA, 0xAA}, 2, 4, 32768, false},
    // unknown encodings decode nothing and never invalidate
    {{0xFF, 0xFF, 0xFF, 0xFF}, 4, 5, std::nullopt, false},
    {{0xFF, 0xFF, 0xFF, 0xFF}, 2, 255, std::nullopt, false},
};

TEST(DecodeWord, EveryEncodingAndWordSize) {
  for (const DecodeCase& c : kDecodeCases) {
    // The casts print the bytes as numbers; a uint8_t would be written as a character.
    SCOPED_TRACE(::testing::Message() << "word size " << c.wordSize << ", encoding " << c.encoding
                                      << ", b0..b3 " << int(c.bytes[0]) << ' ' << int(c.bytes[1])
                                      << ' ' << int(c.bytes[2]) << ' ' << int(c.bytes[3]));
    // A start value that no case decodes to, so an unknown encoding that wrote anything would
    // show.
    double decoded = 12345;
    bool invalid = false;
    const bool stored = DecodeWord(c.bytes.data(), c.wordSize, c.encoding, decoded, invalid);
    EXPECT_EQ(stored, c.decoded.has_value());
    EXPECT_EQ(decoded, c.decoded.value_or(12345));
    EXPECT_EQ(invalid, c.invalid);
  }
}

// The flag belongs to the whole report: one bad word spoils it, and the good words after it must
// not reset it. The word 1 is valid in each known encoding.
TEST(DecodeWord, NeverClearsAnInvalidReport) {
  const uint8_t word[4] = {1, 0, 0, 0};
  double decoded = 0;
  bool invalid = true;
  for (int encoding = 0; encoding <= 5; ++encoding) {
    DecodeWord(word, 4, encoding, decoded, invalid);
    EXPECT_TRUE(invalid) << encoding;
  }
}

struct StoreCase {
  int profile;
  const char* name;
  uint32_t raw;
  double value;
  bool invalid;
};

// The same raw word can differ by profile: for PENER 0xFFFFFFFF is -1 in the VKR profile and
// 4294967295 in the MORV one, before division. ABSCH_Nr stores 1 for a raw 0, which shows the
// offset.
TEST_F(TagTableTest, StoreWordScalesByDivisorAndOffset) {
  const StoreCase cases[] = {
      {kVkrProfile, "U_BATT", 18980, 18980 / 131.072, false},
      {kVkrProfile, "ABSCH_Nr", 0, 1, false},
      {kVkrProfile, "T1BATT", 0xFFFF8000u, -100, true},  // stored although invalid
      {kVkrProfile, "T1BATT", 0x00008000u, -100, false},
      {kVkrProfile, "PENER", 0xFFFFFFFFu, -1 / 28.8, false},
      {kMorvProfile, "PENER", 0xFFFFFFFFu, 4294967295.0 / 3600, false},
      {kMorvProfile, "ENER2", 7200, 2, false},
  };
  for (const StoreCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Must come before the lookup, since FindTagSlot and ActiveSlot both work on the active
    // profile.
    tags.activeProfile = static_cast<int16_t>(c.profile);
    TagRecord& slot = ActiveSlot(tags, FindTagSlot(tags, c.name));
    // Lowest byte first, as DecodeWord expects: 18980 is 0x4A24 and becomes 0x24, 0x4A, 0, 0.
    const uint8_t word[4] = {uint8_t(c.raw), uint8_t(c.raw >> 8), uint8_t(c.raw >> 16),
                             uint8_t(c.raw >> 24)};
    bool invalid = false;
    StoreWord(slot, word, 4, invalid);
    EXPECT_NEAR(slot.value, c.value, 1e-9);
    EXPECT_EQ(invalid, c.invalid);
  }
  // The value stored by the first case must have survived the stores into other slots and the
  // other profile.
  tags.activeProfile = kVkrProfile;
  EXPECT_NEAR(GetTagValue(tags, "U_BATT"), 144.805, 0.001);
}

TEST_F(TagTableTest, StoreWordLeavesValueOfUnknownEncoding) {
  TagRecord slot;
  slot.encoding = 7;
  slot.value = 42;
  const uint8_t word[4] = {9, 9, 9, 9};
  bool invalid = false;
  StoreWord(slot, word, 4, invalid);
  EXPECT_EQ(slot.value, 42);
  EXPECT_FALSE(invalid);
}

// A name that is not found gives slot 0 and the value 0.0. Slot 0 therefore means no such tag, and
// the tags themselves start at slot 1.
TEST_F(TagTableTest, LookupByNameIsExact) {
  SetTagValue(tags, "U_BATT", 230.5);
  EXPECT_EQ(GetTagValue(tags, "U_BATT"), 230.5);
  for (const char* other : {"u_batt", "U_BATT ", "U_BAT", "KMZ", "EOT", ""}) {
    EXPECT_EQ(GetTagValue(tags, other), 0.0) << '"' << other << '"';
    EXPECT_EQ(FindTagSlot(tags, other), 0) << '"' << other << '"';
  }
  EXPECT_EQ(FindTagSlot(tags, "ABSCH_Nr"), 1);
  EXPECT_EQ(FindTagSlot(tags, "TBMIN_T"), 67);
}

TEST_F(TagTableTest, SetOfMissingNameChangesNothing) {
  for (int profile : {kVkrProfile, kMorvProfile}) {
    tags.activeProfile = static_cast<int16_t>(profile);
    // A copy, not a reference, or the comparison would see the same changed table on both sides.
    // The loop includes slot 0, which a failed lookup returns and which a careless set would
    // overwrite.
    const TagTable before = ActiveLinkProfile(tags).table;
    SetTagValue(tags, "ZEIT", 5);
    SetTagValue(tags, "u_batt", 5);
    for (int i = 0; i < kTagSlots; ++i) EXPECT_EQ(ActiveSlot(tags, i).value, before[i].value) << i;
  }
}

TEST_F(TagTableTest, EachProfileKeepsItsOwnValues) {
  SetTagValue(tags, "I_BATT", 12);
  tags.activeProfile = kMorvProfile;
  EXPECT_EQ(GetTagValue(tags, "I_BATT"), 0.0);
  SetTagValue(tags, "I_BATT", 7);
  tags.activeProfile = kVkrProfile;
  EXPECT_EQ(GetTagValue(tags, "I_BATT"), 12);
}

TEST_F(TagTableTest, LookupStopsAtFirstNameAndAtTagCount) {
  LinkProfile p = TestProfile(14, {{3, "UPM_FEIN"}, {5, "UPM_FEIN"}, {12, "KMH"}});
  // Slot 12 is a report word but lies past this count, so its name must stay hidden from lookups.
  p.tagCount = 10;
  tags.activeProfile = static_cast<int16_t>(RegisterProfile(tags, p));
  EXPECT_EQ(FindTagSlot(tags, "UPM_FEIN"), 3);
  SetTagValue(tags, "UPM_FEIN", 900);
  EXPECT_EQ(ActiveSlot(tags, 3).value, 900);
  EXPECT_EQ(ActiveSlot(tags, 5).value, 0);
  EXPECT_EQ(FindTagSlot(tags, "KMH"), 0);  // beyond tagCount
}

// Callers keep references to profiles and slots, so registering more must not move the existing
// ones. Profile numbers start at 1: with 2 shipped and 50 added, 52 is the last valid number, and
// 0 and 53 throw.
TEST_F(TagTableTest, RegisteringKeepsHeldProfilesValid) {
  LinkProfile& vkr = Profile(tags, kVkrProfile);
  TagRecord& uBatt = ActiveSlot(tags, FindTagSlot(tags, "U_BATT"));
  for (int i = 0; i < 50; ++i) RegisterProfile(tags, TestProfile(14, {{1, "KMZ"}}));
  EXPECT_EQ(ProfileCount(tags), 52);
  uBatt.value = 48;
  EXPECT_EQ(GetTagValue(tags, "U_BATT"), 48);
  EXPECT_EQ(&vkr, &Profile(tags, kVkrProfile));
  EXPECT_THROW(Profile(tags, 53), std::out_of_range);
  EXPECT_THROW(Profile(tags, 0), std::out_of_range);
}

// Five report lengths name a kind of their own; other lengths from 1 up to 76 are Generic, and 0,
// negative or longer ones are None. The numeric codes are pinned as well, and they skip 2.
TEST(DeviceKind, FromReportWords) {
  const std::pair<int, DeviceKind> cases[] = {
      {67, DeviceKind::Vkr},        {76, DeviceKind::KdxLaden}, {25, DeviceKind::KdxFahren},
      {24, DeviceKind::KdxFahralt}, {14, DeviceKind::Ztr},      {0, DeviceKind::None},
      {1, DeviceKind::Generic},     {10, DeviceKind::Generic},  {66, DeviceKind::Generic},
      {68, DeviceKind::Generic},    {77, DeviceKind::None},     {-1, DeviceKind::None},
  };
  for (const auto& [words, kind] : cases) EXPECT_EQ(DeviceKindOf(words), kind) << words;
  const std::pair<DeviceKind, int> codes[] = {
      {DeviceKind::None, 0},      {DeviceKind::Vkr, 1},        {DeviceKind::KdxLaden, 3},
      {DeviceKind::KdxFahren, 4}, {DeviceKind::KdxFahralt, 5}, {DeviceKind::Ztr, 6},
      {DeviceKind::Generic, 7},
  };
  for (const auto& [kind, code] : codes) EXPECT_EQ(static_cast<int>(kind), code);
}

TEST_F(TagTableTest, DeviceKindFollowsActiveProfile) {
  UpdateDeviceKind(tags);
  EXPECT_EQ(tags.deviceKind, DeviceKind::Vkr);
  tags.activeProfile = static_cast<int16_t>(RegisterProfile(tags, TestProfile(14, {{1, "KMZ"}})));
  // The kind is stored, not worked out on reading, so it has to be updated after each change of
  // the active profile.
  UpdateDeviceKind(tags);
  EXPECT_EQ(tags.deviceKind, DeviceKind::Ztr);
}

TEST_F(TagTableTest, KmzDivisorOnlyInDrivingProfiles) {
  const int driving = RegisterProfile(tags, TestProfile(25, {{4, "KMZ"}, {9, "KMZ"}}));
  const int late = RegisterProfile(tags, TestProfile(25, {{4, "OTHER"}}));
  Slot(tags, late, 30).name = "KMZ";  // outside the 25 report words
  const int motor = RegisterProfile(tags, TestProfile(14, {{4, "KMZ"}}));
  // The divisor is three quarters of the km constant, rounded to a whole number with halves going
  // up: 601 gives 450.75 and so 451, 32766 gives 24574.5 and so 24575. Running the pairs in a row
  // also shows that each result comes from the constant and not from the previous divisor.
  const std::pair<int, double> cases[] = {{6000, 4500}, {601, 451}, {6001, 4501}, {32766, 24575}};
  for (const auto& [km, divisor] : cases) {
    AdjustKmzDivisor(tags, km);
    EXPECT_EQ(Slot(tags, driving, 4).divisor, divisor) << km;
    EXPECT_EQ(Slot(tags, driving, 9).divisor, 1) << "only the first KMZ";
    EXPECT_EQ(Slot(tags, late, 30).divisor, 1);
    EXPECT_EQ(Slot(tags, motor, 4).divisor, 1);
  }
  // Fresh copies to compare with; the index is p - 1 because profile numbers start at 1.
  const LinkProfile shipped[] = {VkrProfile(), MorvProfile()};
  for (int p : {kVkrProfile, kMorvProfile}) {
    for (int i = 0; i < kTagSlots; ++i) {
      EXPECT_EQ(Slot(tags, p, i).divisor, shipped[p - 1].table[i].divisor) << p << ':' << i;
    }
  }
}

TEST_F(TagTableTest, AFreshStateIsTheShippedOne) {
  RegisterProfile(tags, TestProfile(24, {}));
  SetTagValue(tags, "U_BATT", 3);
  // Marks slot 7 of profile 1 before the switch to profile 2. After the reset profile 1 is active
  // again, so the checks at the end look at this same slot.
  ActiveSlot(tags, 7).marked = 1;
  tags.activeProfile = 2;
  tags.lockedProfile = 2;
  tags = TagTableState{};
  EXPECT_EQ(ProfileCount(tags), 2);
  EXPECT_EQ(tags.activeProfile, 1);
  EXPECT_EQ(tags.lockedProfile, 0);
  EXPECT_EQ(ActiveSlot(tags, 7).value, 0);
  EXPECT_EQ(ActiveSlot(tags, 7).marked, 0);
}

}  // namespace
}  // namespace mon
