/*
 * Drives the simulated charge in fixed time steps and checks the curves and counters it produces.
 * SimulateCharge starts a state from a seed, advances it and keeps one Sample per step; most
 * checks then look at such a run for order, limits and trends. StartCharge comes before the first
 * AdvanceCharge, and MeantValue reads the state as the last step left it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tools/vkrsim/charge_model.h"

namespace {

using vkrsim::ChargeState;
using vkrsim::MeantValue;

struct Sample {
  double seconds;
  int section;
  double uBatt, iBatt, tEnd, fOut, errBits;
  double gzeit, genEr, tzeit, zeit0, ener4;
};

std::vector<Sample> SimulateCharge(bool hot, uint64_t seed, int steps, double dt,
                                   double sectionSeconds = 60) {
  ChargeState s;
  vkrsim::StartCharge(s, {false, hot, sectionSeconds}, seed);
  std::vector<Sample> out;
  for (int i = 0; i < steps; ++i) {
    vkrsim::AdvanceCharge(s, dt);
    // Taken after the advance, so the first sample is at dt and not at 0.
    out.push_back({s.seconds, static_cast<int>(MeantValue(s, "ABSCH_Nr")), MeantValue(s, "U_BATT"),
                   MeantValue(s, "I_BATT"), MeantValue(s, "T_END"), MeantValue(s, "F_OUT"),
                   MeantValue(s, "ERRBITS"), MeantValue(s, "GZEIT"), MeantValue(s, "GENER"),
                   MeantValue(s, "TZEIT"), MeantValue(s, "ZEIT0"), MeantValue(s, "ENER4")});
  }
  return out;
}

TEST(ChargeModel, AChargeRunsThroughFiveSections) {
  // One charge: 5 sections of 60 s in steps of a report's line time.
  auto run = SimulateCharge(false, 3, 960, 0.3117);
  // 960 steps of 0.3117 s are 299.2 s, just short of the 300 s at which section five ends. A
  // number is added when the section changes, so a skipped section would show.
  std::vector<int> order;
  for (const auto& s : run)
    if (order.empty() || order.back() != s.section) order.push_back(s.section);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4, 5}));
  const Sample& first = run.front();
  const Sample& last = run.back();
  EXPECT_GT(last.uBatt, first.uBatt + 20);
  EXPECT_LT(last.iBatt, first.iBatt / 5);
  // GZEIT is in minutes: 299.2 s should read about 4.99.
  EXPECT_NEAR(last.gzeit, last.seconds / 60, 0.01);
  EXPECT_GT(last.ener4, 0);
  for (size_t i = 1; i < run.size(); ++i) {
    ASSERT_GE(run[i].gzeit, run[i - 1].gzeit);
    ASSERT_GE(run[i].genEr, run[i - 1].genEr);
    ASSERT_GT(run[i].tzeit, run[i - 1].tzeit);
    ASSERT_GE(run[i].section, run[i - 1].section);
  }
}

TEST(ChargeModel, NextChargeStartsAtSectionOneAndKeepsThePrevious) {
  ChargeState s;
  vkrsim::StartCharge(s, {true, false, 10}, 1);
  for (int i = 0; i < 170; ++i) vkrsim::AdvanceCharge(s, 0.3);  // 51 s: charge two began
  EXPECT_EQ(MeantValue(s, "ABSCH_Nr"), 1);
  EXPECT_LT(MeantValue(s, "GZEIT"), 0.05);
  // Five sections of 10 s make 50 s, 0.833 minutes for the charge before. The new one is about 1 s
  // old, some 0.017 minutes, which fits under the 0.05 above.
  EXPECT_NEAR(MeantValue(s, "PZEIT"), 50.0 / 60, 0.02);
  EXPECT_GT(MeantValue(s, "PENER"), 0);
  EXPECT_EQ(MeantValue(s, "ZEIT4"), 0);
}

TEST(ChargeModel, StatusBitsNowAndThen) {
  auto run = SimulateCharge(false, 11, 6000, 0.3117);
  auto set = std::count_if(run.begin(), run.end(), [](const Sample& s) { return s.errBits != 0; });
  EXPECT_GT(set, 0);
  EXPECT_LT(set, static_cast<long>(run.size() / 4));
}

TEST(ChargeModel, HotRunOverheatsThenGoesPastTheSirenLimit) {
  auto run = SimulateCharge(true, 5, 400, 0.3117);
  // -1 stands for not yet seen; each time is set once, by the first sample that meets its
  // condition.
  double firstReduced = -1, firstSiren = -1;
  for (const auto& s : run) {
    if (firstReduced < 0 && s.tEnd > 115 && s.fOut < 0.95 * 59000) firstReduced = s.seconds;
    if (firstSiren < 0 && s.tEnd > 118) firstSiren = s.seconds;
  }
  ASSERT_GT(firstReduced, 0);
  ASSERT_GT(firstSiren, firstReduced + 30);  // long enough for the test-mode alarm
  // Below 110 C the monitor takes what it sees as its reference: the output must still be
  // normal there, or the later drop would not count as derating.
  for (const auto& s : run) {
    if (s.tEnd < 110) {
      // Normal means above 0.97 * 59000 = 57230, clear of the 56050 below which the output counts
      // as reduced.
      ASSERT_GT(s.fOut, 0.97 * 59000) << s.seconds;
    }
  }
  for (const auto& s : SimulateCharge(false, 5, 400, 0.3117)) ASSERT_LT(s.tEnd, 100);
}

TEST(ChargeModel, SameSeedSameCharge) {
  auto a = SimulateCharge(false, 42, 300, 0.3117);
  auto b = SimulateCharge(false, 42, 300, 0.3117);
  auto c = SimulateCharge(false, 43, 300, 0.3117);
  auto same = [](const std::vector<Sample>& x, const std::vector<Sample>& y) {
    // Compares the doubles exactly, since an equal seed must repeat the same values. Both runs
    // need the same length, as the size of x also bounds y.
    for (size_t i = 0; i < x.size(); ++i)
      if (x[i].uBatt != y[i].uBatt || x[i].errBits != y[i].errBits) return false;
    return true;
  };
  EXPECT_TRUE(same(a, b));
  EXPECT_FALSE(same(a, c));
}

}  // namespace
