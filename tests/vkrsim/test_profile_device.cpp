/*
 * Feeds the stream simulator with device profiles from files and checks the drive or standstill it
 * reports. WithFile goes through the real option parser, StartStream sets the stream up from the
 * options, and the NextChunk calls move simulated time on. Decoded and SlotOf work on the
 * profile's own tag table, so values are found by slot name and not by a fixed number.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "monitor/core/tag_table.h"
#include "tests/support/tmux_session.h"
#include "tools/vkrsim/drive_model.h"
#include "tools/vkrsim/sim_options.h"
#include "tools/vkrsim/stream.h"

namespace {

vkrsim::SimOptions WithFile(const std::string& example) {
  vkrsim::SimOptions o;
  std::string error;
  const std::string path = e2e::SourcePath("examples/profiles/" + example);
  // EXPECT and not ASSERT, because a fatal assertion can't be used in a function that returns a
  // value.
  EXPECT_TRUE(
      vkrsim::ParseOptions({"--out", "-", "--profile-file", path, "--km", "3000"}, o, error))
      << error;
  return o;
}

// Decodes a report's words through the profile's table, as the monitor's receiver does.
std::vector<double> Decoded(const mon::LinkProfile& p, const std::vector<uint8_t>& bytes) {
  std::vector<double> values(p.table.size(), 0);
  // A copy, because StoreWord writes the decoded value into the record.
  mon::TagTable table = p.table;
  bool invalid = false;
  for (int i = 1; i <= p.reportWords; ++i) {
    // The marker takes the place of word 0, so word 1 starts at wordSize.
    mon::StoreWord(table[i], &bytes[static_cast<size_t>(i * p.wordSize)], p.wordSize, invalid);
    values[i] = table[i].value;
  }
  EXPECT_FALSE(invalid);
  return values;
}

// Returns 0 when the name is missing, which can't be mistaken for a hit as the search starts at 1.
// The last table entry is not searched.
int SlotOf(const mon::LinkProfile& p, const std::string& name) {
  for (size_t i = 1; i + 1 < p.table.size(); ++i)
    if (p.table[i].name == name) return static_cast<int>(i);
  return 0;
}

TEST(ProfileDevice, OptionsReadTheFileAndRefuseAFaultyOne) {
  const vkrsim::SimOptions o = WithFile("ZTR.PRF");
  ASSERT_TRUE(o.fileProfile.has_value());
  EXPECT_EQ(o.fileProfile->reportWords, 14);
  EXPECT_EQ(o.fileProfile->wordSize, 2);
  EXPECT_EQ(o.kmConstant, 3000);
  vkrsim::SimOptions bad;
  std::string error;
  EXPECT_FALSE(
      vkrsim::ParseOptions({"--out", "-", "--profile-file", "/nonexistent/x.prf"}, bad, error));
  EXPECT_EQ(error, "--profile-file: cannot open /nonexistent/x.prf");
  EXPECT_FALSE(vkrsim::ParseOptions({"--out", "-", "--km", "600"}, bad, error));
  EXPECT_EQ(error, "--km needs a whole number 601 .. 32766");
}

// A drive cycle: the motor speeds up, cruises, brakes and stands; the distance counter
// grows by the turns; every report decodes to what was meant.
TEST(ProfileDevice, DrivingKindsSendARealisticDrive) {
  for (const char* example : {"ZTR.PRF", "KDX_FAHR.PRF", "KDX_ALT.PRF"}) {
    SCOPED_TRACE(example);
    const vkrsim::SimOptions o = WithFile(example);
    vkrsim::StreamOptions so;
    so.fileProfile = o.fileProfile;
    so.kmConstant = o.kmConstant;
    vkrsim::Stream stream;
    vkrsim::StartStream(stream, so);
    const mon::LinkProfile& p = stream.profile;
    const int rpmSlot = SlotOf(p, "UPM_FEIN"), kmzSlot = SlotOf(p, "KMZ"),
              currentSlot = SlotOf(p, "I_MOTOR_IST");
    // SlotOf's 0 for a missing name makes the product 0, so this one check covers the three slots.
    ASSERT_GT(rpmSlot * kmzSlot * currentSlot, 0);
    double top = 0, lowestCurrent = 0, firstKm = -1, lastKm = 0;
    bool stood = false;
    while (stream.drive.seconds < vkrsim::kCycleSeconds) {
      const vkrsim::Chunk c = vkrsim::NextChunk(stream);
      const size_t skip = c.bytes.size() - c.report.bytes.size();  // the first one's marker
      std::vector<uint8_t> report(c.bytes.begin() + static_cast<long>(skip), c.bytes.end());
      // The part kept starts with word 1. The marker goes in front because Decoded expects word i
      // at i * wordSize.
      report.insert(report.begin(), c.report.bytes.begin(), c.report.bytes.begin() + p.wordSize);
      const std::vector<double> v = Decoded(p, report);
      EXPECT_NEAR(v[rpmSlot], c.report.meant[rpmSlot], 0.5);
      // The distance may be off by one step of its word, 1 / divisor.
      EXPECT_NEAR(v[kmzSlot], c.report.meant[kmzSlot], 1 / p.table[kmzSlot].divisor);
      top = std::max(top, v[rpmSlot]);
      lowestCurrent = std::min(lowestCurrent, v[currentSlot]);
      if (firstKm < 0) firstKm = v[kmzSlot];
      lastKm = v[kmzSlot];
      // Standing counts from 1 s after the end of braking, so a zero speed earlier in the run does
      // not meet the check.
      if (stream.drive.seconds > vkrsim::kBrakeEnd + 1) stood = stood || v[rpmSlot] == 0;
    }
    EXPECT_GT(top, 3000);
    EXPECT_LT(lowestCurrent, -10);  // braking feeds back
    EXPECT_TRUE(stood);
    // About 40 s at up to 3600 turns a minute and 3000 turns a km: well over 0.3 km.
    EXPECT_GT(lastKm - firstKm, 0.3);
    // Even 40 s at the full 3600 turns a minute are 2400 turns, 0.8 km at 3000 turns a km.
    EXPECT_LT(lastKm - firstKm, 1.0);
  }
}

TEST(ProfileDevice, ChargingKindIsAStandingVehicle) {
  const vkrsim::SimOptions o = WithFile("KDX_LADE.PRF");
  vkrsim::StreamOptions so;
  so.fileProfile = o.fileProfile;
  vkrsim::Stream stream;
  vkrsim::StartStream(stream, so);
  for (int i = 0; i < 200; ++i) vkrsim::NextChunk(stream);
  const vkrsim::SlotValues v = vkrsim::DeviceValues(stream);
  const mon::LinkProfile& p = stream.profile;
  // Compared exactly: after 200 chunks the distance must still be its start value.
  EXPECT_EQ(v[SlotOf(p, "KMZ")], vkrsim::kStartDistanceKm);
  EXPECT_GT(v[SlotOf(p, "U_BATT")], 100);  // the charge model's battery
  EXPECT_GT(v[SlotOf(p, "I_BATT")], 0);
  EXPECT_EQ(stream.drive.rpm, 0);
}

}  // namespace
