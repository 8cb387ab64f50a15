#pragma once
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "monitor/core/tag_table.h"
#include "tools/vkrsim/report_encoder.h"
#include "tools/vkrsim/rng.h"

// A charge of a VKR or MORV charger as it looks from its reports: five sections, battery
// voltage rising and current falling, mains values with a little jitter, temperatures,
// statistics per section, per charge (G..), of the previous charge (P..) and in total (T..).
namespace vkrsim {

constexpr int kSections = 5;

// Times in minutes, charge in Ah, energy in Wh, voltages in V, temperatures in degrees C.
struct SectionStats {
  double minutes = 0, ampereHours = 0, wattHours = 0;
  double ubMax = 0, ubMin = 0, tbMax = 0, tbMin = 0;
  bool seen = false;  // extremes hold values once the section has run
};

struct ChargeOptions {
  bool morv = false;           // MORV: the previous charge's energy (PENER) is never 0
  bool hot = false;            // the power stage overheats (see AdvanceCharge)
  double sectionSeconds = 60;  // length of one charge section
};

struct ChargeState {
  ChargeOptions options;
  Rng rng;
  double seconds = 0;        // since the start of the run
  double chargeSeconds = 0;  // since the start of the current charge
  int section = 1;           // 1..5 (ABSCH_Nr)
  double uBatt = 0, iBatt = 0, uNetz = 0, uNesp = 0, iNetz = 0;
  double pPrim = 0, pSek = 0, pMax = 6.6, fOut = 0;
  double tEnd = 0, t1Batt = 0, t2Batt = 0, tBatt = 0;
  uint32_t errBits = 0;
  int errReportsLeft = 0;  // reports the current status bits stay set
  std::array<SectionStats, kSections> sections{};
  SectionStats charge;    // GZEIT, GLADU, GENER, UBMAX ... of this charge
  SectionStats previous;  // PZEIT, PLADU, PENER of the charge before
  SectionStats total;     // TZEIT ... over the charger's life
};

// Hot run (line seconds from the start): normal up to 20 s; until 40 s T_END climbs to
// 116.5 while F_OUT sinks to 90 % of normal; held until 90 s; from then on T_END is 119.5
// with F_OUT back at normal.
constexpr double kHotRampStart = 20, kHotHoldStart = 40, kHotSirenStart = 90;

void StartCharge(ChargeState& state, const ChargeOptions& options, uint64_t seed);
// Moves the charge on by the time one report and any silence take; updates every value
// and counter and decides the status bits of the next report.
void AdvanceCharge(ChargeState& state, double seconds);

// The physical value the state means for a tag name (0 for names the charger lacks).
double MeantValue(const ChargeState& state, std::string_view name);
SlotValues MeantValues(const ChargeState& state, const mon::LinkProfile& profile);

// One report built from a model state, with the values it meant by slot, so a receiver
// test can compare what it decodes with what was sent. bytes: marker and the words.
struct Report {
  std::vector<uint8_t> bytes;
  SlotValues meant{};
};
Report BuildReport(const ChargeState& state, const mon::LinkProfile& profile);

}  // namespace vkrsim
