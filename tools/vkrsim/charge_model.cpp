/*
 * Simulates a charge step by step and builds reports from it. StartCharge has to come first; then
 * each AdvanceCharge moves the clocks, recomputes the instantaneous values from the charge's
 * progress, adds them to the statistics and settles the status bits. BuildReport only reads the
 * state. Jitter and status bits draw from the one generator in ChargeState, so adding or
 * reordering draws changes every later value of a seeded run.
 */
#include "tools/vkrsim/charge_model.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace vkrsim {
namespace {

constexpr double kNormalFout = 60000;
// Status words a charger shows now and then (mains overvoltage, limits, a sensor break).
constexpr uint32_t kStatusWords[] = {0x0002, 0x0800, 0x1000, 0x2000, 0x0009, 0x4020};

// Maps a draw from 0..1 onto -amplitude..+amplitude: 0.75 with amplitude 0.3 gives +0.15.
double Jitter(ChargeState& s, double amplitude) {
  return (UniformRandom(s.rng) * 2 - 1) * amplitude;
}

// Takes u and i as constant over the step: 60 s at 120 V and 30 A add 1 minute, 0.5 Ah and 60 Wh.
void Accumulate(SectionStats& st, double seconds, double u, double i, double t) {
  st.minutes += seconds / 60;
  st.ampereHours += i * seconds / 3600;
  st.wattHours += u * i * seconds / 3600;
  // The first sample sets the extremes, or the initial 0 would remain as the minimum.
  if (!st.seen) {
    st.ubMax = st.ubMin = u;
    st.tbMax = st.tbMin = t;
    st.seen = true;
  }
  st.ubMax = std::max(st.ubMax, u);
  st.ubMin = std::min(st.ubMin, u);
  st.tbMax = std::max(st.tbMax, t);
  st.tbMin = std::min(st.tbMin, t);
}

// The finished charge has to be copied before it is cleared. The totals and s.seconds run on, so a
// new charge does not restart the hot run.
void NewCharge(ChargeState& s) {
  s.previous = s.charge;
  s.charge = {};
  s.sections = {};
  s.chargeSeconds = 0;
}

// Power stage temperature and output frequency, normal or in the hot run.
void PowerStage(ChargeState& s, double progress) {
  double normalT = 45 + 25 * progress;
  double normalF = kNormalFout - 500 * progress;
  double t = s.seconds;
  if (!s.options.hot || t < kHotRampStart) {
    s.tEnd = normalT + Jitter(s, 0.3);
    s.fOut = normalF + Jitter(s, 40);
  } else if (t < kHotHoldStart) {
    // k runs from 0 to 1 over the ramp, 0.5 at 30 s, and blends from the normal temperature to
    // 116.5 so that the curve has no jump at either end.
    double k = (t - kHotRampStart) / (kHotHoldStart - kHotRampStart);
    s.tEnd = normalT + (116.5 - normalT) * k + Jitter(s, 0.2);
    // The stage derates only once it is hot: a monitor takes the output it sees below
    // 110 C as its reference, so an earlier drop would hide the derating from it.
    s.fOut = (s.tEnd > 115 ? 0.9 * kNormalFout : normalF) + Jitter(s, 40);
  } else if (t < kHotSirenStart) {
    s.tEnd = 116.5 + Jitter(s, 0.2);
    s.fOut = 0.9 * kNormalFout + Jitter(s, 40);
  } else {
    s.tEnd = 119.5 + Jitter(s, 0.2);
    s.fOut = kNormalFout + Jitter(s, 40);
  }
}

void StatusBits(ChargeState& s) {
  // With one report per step, a count of 5 shows the word in 5 reports: the step that sets it and
  // the four after it. The step that reaches 0 clears the bits and returns before a new draw, so
  // two words never follow each other directly.
  if (s.errReportsLeft > 0) {
    --s.errReportsLeft;
    if (s.errReportsLeft == 0) s.errBits = 0;
    return;
  }
  if (UniformRandom(s.rng) < 1.0 / 150) {
    s.errBits = kStatusWords[RandomBelow(s.rng, std::size(kStatusWords))];
    s.errReportsLeft = 5 + static_cast<int>(RandomBelow(s.rng, 11));
  }
}

void Instantaneous(ChargeState& s, double progress) {
  // Progress 0.5 gives section 3; min keeps progress 1 in section 5. Progress must not exceed 1,
  // because pow(1 - progress, 1.5) below has no real result for a negative base.
  s.section = 1 + std::min(kSections - 1, static_cast<int>(progress * kSections));
  s.uBatt = 120 + 40 * std::pow(progress, 0.7) + Jitter(s, 0.05);
  s.iBatt = 2 + 40 * std::pow(1 - progress, 1.5) + Jitter(s, 0.02);
  s.uNetz = 230 + 3 * std::sin(s.seconds / 7) + Jitter(s, 0.5);
  s.uNesp = s.uNetz * std::sqrt(2.0) + Jitter(s, 0.5);
  s.pSek = s.uBatt * s.iBatt;
  s.pPrim = s.pSek / 0.92;
  s.iNetz = s.pPrim / s.uNetz;
  s.t1Batt = 20 + 12 * progress + Jitter(s, 0.05);
  s.t2Batt = s.t1Batt + 0.8 + Jitter(s, 0.05);
  s.tBatt = (s.t1Batt + s.t2Batt) / 2;
  PowerStage(s, progress);
}

// With 60 s sections a charge lasts 300 s, so 150 s is 0.5. sectionSeconds must be above 0.
double Progress(const ChargeState& s) {
  return s.chargeSeconds / (kSections * s.options.sectionSeconds);
}

double StatValue(const SectionStats& st, std::string_view field) {
  if (field == "ZEIT") return st.minutes;
  if (field == "LADU") return st.ampereHours;
  if (field == "ENER") return st.wattHours;
  if (field == "UBMAX") return st.ubMax;
  if (field == "UBMIN") return st.ubMin;
  if (field == "TBMAX") return st.tbMax;
  if (field == "TBMIN") return st.tbMin;
  return 0;
}

// ZEIT0..TBMIN4 are the sections, UBMAX_T.. and TZEIT.. the totals, G.. this charge.
double StatisticValue(const ChargeState& s, std::string_view name) {
  if (name.size() >= 2 && name.back() >= '0' && name.back() <= '4') {
    std::string_view field = name.substr(0, name.size() - 1);
    return StatValue(s.sections[name.back() - '0'], field);
  }
  // The order of these tests matters. UBMAX_T would also match the UBM prefix, and TBMAX would
  // reach case 'T' as the unknown field BMAX; both would then read 0.
  if (name.ends_with("_T")) return StatValue(s.total, name.substr(0, name.size() - 2));
  if (name.starts_with("UBM") || name.starts_with("TBM")) return StatValue(s.charge, name);
  if (name.size() > 1) {
    std::string_view field = name.substr(1);
    switch (name.front()) {
      case 'G': return StatValue(s.charge, field);
      case 'T': return StatValue(s.total, field);
      case 'P':
        if (field == "ENER" && !s.options.morv) return 0;  // the VKR key: PENER is 0
        return StatValue(s.previous, field);
    }
  }
  return 0;
}

}  // namespace

void StartCharge(ChargeState& s, const ChargeOptions& options, uint64_t seed) {
  s = ChargeState{};
  s.options = options;
  SeedRng(s.rng, seed);
  // Values follow the field order of SectionStats. With seen already true, the first sample widens
  // the total's extremes instead of replacing them.
  s.previous = {312.5, 38.2, 5310.0, 158.9, 118.7, 31.5, 19.0, true};
  s.total = {125000.0, 15000.0, 800000.0, 162.3, 101.4, 44.0, -5.0, true};
  Instantaneous(s, 0);
}

void AdvanceCharge(ChargeState& s, double seconds) {
  s.seconds += seconds;
  s.chargeSeconds += seconds;
  // A step that reaches the end counts wholly towards the new charge's first section, and time
  // beyond the end is dropped. Progress is therefore computed again below.
  if (Progress(s) >= 1) NewCharge(s);
  double progress = Progress(s);
  Instantaneous(s, progress);
  for (SectionStats* st : {&s.sections[s.section - 1], &s.charge, &s.total})
    Accumulate(*st, seconds, s.uBatt, s.iBatt, s.tBatt);
  StatusBits(s);
}

double MeantValue(const ChargeState& s, std::string_view name) {
  struct Entry {
    std::string_view name;
    double ChargeState::*field;
  };
  static constexpr Entry kInstant[] = {
      {"U_BATT", &ChargeState::uBatt},  {"I_BATT", &ChargeState::iBatt},
      {"U_NETZ", &ChargeState::uNetz},  {"U_NESP", &ChargeState::uNesp},
      {"I_NETZ", &ChargeState::iNetz},  {"P_PRIM", &ChargeState::pPrim},
      {"P_SEK", &ChargeState::pSek},    {"P_MAX", &ChargeState::pMax},
      {"F_OUT", &ChargeState::fOut},    {"T_END", &ChargeState::tEnd},
      {"T1BATT", &ChargeState::t1Batt}, {"T2BATT", &ChargeState::t2Batt},
      {"T_BATT", &ChargeState::tBatt}};
  for (const auto& e : kInstant)
    if (e.name == name) return s.*e.field;
  if (name == "ABSCH_Nr") return s.section;
  if (name == "ERRBITS") return s.errBits;
  return StatisticValue(s, name);
}

SlotValues MeantValues(const ChargeState& s, const mon::LinkProfile& profile) {
  SlotValues values{};
  // Slot 0 and the slots after the last word keep the value 0.
  const int words = std::min<int>(profile.reportWords, mon::LastSlot(profile) - 1);
  for (int i = 1; i <= words; ++i) values[i] = MeantValue(s, profile.table[i].name);
  return values;
}

Report BuildReport(const ChargeState& s, const mon::LinkProfile& profile) {
  Report r;
  r.meant = MeantValues(s, profile);
  // Encodes the stored values rather than computing them again, so bytes and meant describe the
  // same state.
  r.bytes = EncodeReport(profile, r.meant);
  return r;
}

}  // namespace vkrsim
