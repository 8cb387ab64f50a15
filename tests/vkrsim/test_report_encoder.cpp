/*
 * Checks that meant values become report words and come back through the monitor's own decoding.
 * One test fixes single words for several encodings, one fixes the byte layout of a report, and
 * the last runs a charge for two profiles: it builds a report, decodes it into a copy of the tag
 * table and compares, before the charge moves on.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "monitor/core/profiles.h"
#include "monitor/core/tag_table.h"
#include "tools/vkrsim/charge_model.h"
#include "tools/vkrsim/report_encoder.h"

namespace {

using vkrsim::ChargeState;

// A picture without a point has 0 decimals; "999.99" has 6 characters with the point at index 3,
// so 6 - 3 - 1 = 2.
int PictureDecimals(const std::string& picture) {
  auto dot = picture.find('.');
  return dot == std::string::npos ? 0 : static_cast<int>(picture.size() - dot - 1);
}

// What a value may be off after the trip: half a step of the word or of the picture.
double Tolerance(const mon::TagRecord& slot) {
  double word = 0.5 / slot.divisor;
  double picture = 0.5 * std::pow(10.0, -PictureDecimals(slot.picture));
  // The coarser of the two steps decides; 1e-9 leaves room for rounding in the doubles.
  return std::max(word, picture) + 1e-9;
}

// Any number but 2 gives the VKR profile.
mon::LinkProfile ProfileOf(int n) { return n == 2 ? mon::MorvProfile() : mon::VkrProfile(); }

TEST(ReportEncoder, WordsAsTheEncodingsWantThem) {
  auto slot = [](uint8_t encoding, double divisor, double offset) {
    mon::TagRecord r;
    r.encoding = encoding;
    r.divisor = divisor;
    r.offset = offset;
    return r;
  };
  struct Case {
    // For encodings 0, 1, 2 and 4 the word is (value - offset) * divisor, rounded and held to the
    // range: 25.5 * 327.68 = 8355.84 gives 8356, and 300 * 327.68 = 98304 is cut to 65535.
    mon::TagRecord slot;
    double value;
    uint32_t word;
  } cases[] = {
      {slot(1, 131.072, 0), 144.805, 18980},  // U_BATT
      {slot(1, 1, 1), 1, 0},                  // ABSCH_Nr: offset 1
      {slot(1, 1, 1), 5, 4},
      {slot(1, 1, 0), -3, 0},              // unsigned holds no negative
      {slot(1, 1, 0), 1e12, 0xFFFFFFFFu},  // held to the range
      {slot(0, 1, 0), -1, 0xFFFFFFFFu},
      {slot(0, 28.8, 0), -10, static_cast<uint32_t>(-288)},
      {slot(2, 327.68, 0), -100, 0x00008000u},  // upper half stays 0
      {slot(2, 327.68, 0), 25.5, 8356},
      {slot(2, 327.68, 0), -500, 0x00008000u},
      {slot(3, 1, 0), -5, 0},
      {slot(4, 327.68, 0), 116.5, 38175},
      {slot(4, 327.68, 0), 300, 65535},
      {slot(7, 1, 0), 12, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(vkrsim::EncodeWord(c.slot, c.value), c.word);
  }
}

TEST(ReportEncoder, ReportIsMarkerAndLittleEndianWords) {
  mon::LinkProfile p = mon::VkrProfile();
  vkrsim::SlotValues v{};
  v[7] = 144.805;  // U_BATT: 18980 = 0x4A24
  auto bytes = vkrsim::EncodeReport(p, v);
  ASSERT_EQ(bytes.size(), 272u);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4),
            (std::vector<uint8_t>{0x00, 0x80, 0x00, 0x80}));
  // Word 7 starts at byte 7 * 4 = 28, because the marker fills the place of word 0.
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 28, bytes.begin() + 32),
            (std::vector<uint8_t>{0x24, 0x4A, 0x00, 0x00}));
}

// Reports of a whole charge decode through the monitor's tag table to what was meant.
TEST(ReportEncoder, RoundTripThroughTheTagTable) {
  for (int profile : {1, 2}) {
    SCOPED_TRACE(profile);
    mon::LinkProfile p = ProfileOf(profile);
    ChargeState state;
    // Five sections of 20 s end at 100 s; 400 steps cover 124.7 s, so the run goes past that
    // point.
    vkrsim::StartCharge(state, {profile == 2, false, 20}, 7);
    for (int step = 0; step < 400; ++step) {
      vkrsim::Report report = vkrsim::BuildReport(state, p);
      ASSERT_EQ(report.bytes.size(), 4u + 67 * 4);
      // A new copy for each report, so that a value decoded from the one before can't pass for
      // this one's.
      mon::TagTable table = p.table;
      bool invalid = false;
      for (int i = 1; i <= p.reportWords; ++i) {
        mon::StoreWord(table[i], &report.bytes[i * 4], p.wordSize, invalid);
        ASSERT_NEAR(table[i].value, report.meant[i], Tolerance(table[i]))
            << table[i].name << " at step " << step;
      }
      ASSERT_FALSE(invalid) << "step " << step;
      if (profile == 1)
        ASSERT_EQ(table[mon::kPenerSlot].value, 0) << "VKR keeps its key";
      else
        ASSERT_NE(table[mon::kPenerSlot].value, 0) << "MORV sends its key";
      vkrsim::AdvanceCharge(state, 0.3117);
    }
  }
}

}  // namespace
