#include "fleet/main_values.h"

namespace fleet {
namespace {

// One row per device kind. The chargers' columns are those of their page's head; the
// drive-and-charge controller and the motor controller lead with speed and distance.
// clang-format off
constexpr MainValueChoice kChoices[] = {
    {"VKR", {{{"U_BATT", "U_BATT", "U_BATT", 2}, {"I_BATT", "I_BATT", "I_BATT", 2}, {"T_END", "T_END", "T_END", 1}, {"ABSCH_Nr", "section", "Abschn.", 0}}}},
    {"MORV", {{{"U_BATT", "U_BATT", "U_BATT", 2}, {"I_BATT", "I_BATT", "I_BATT", 2}, {"T_END", "T_END", "T_END", 1}, {"ABSCH_Nr", "section", "Abschn.", 0}}}},
    {"KDX*", {{{"KMH", "KMH", "KMH", 1}, {"KMZ", "KMZ", "KMZ", 1}, {"U_BATT", "U_BATT", "U_BATT", 2}, {"I_BATT", "I_BATT", "I_BATT", 2}}}},
    {"ZTR*", {{{"KMH", "KMH", "KMH", 1}, {"KMZ", "KMZ", "KMZ", 1}, {"UPM_FEIN", "UPM_FEIN", "UPM_FEIN", 0}, {"KMHMIT", "KMHMIT", "KMHMIT", 1}}}},
};
// clang-format on

bool Matches(std::string_view pattern, std::string_view profile) {
  if (pattern.ends_with('*')) return profile.starts_with(pattern.substr(0, pattern.size() - 1));
  return pattern == profile;
}

const MainValueChoice* Find(std::string_view profile) {
  for (const MainValueChoice& choice : kChoices)
    if (Matches(choice.profile, profile)) return &choice;
  return nullptr;
}

}  // namespace

const MainValueChoice& MainValuesOf(std::string_view profile) {
  const MainValueChoice* choice = Find(profile);
  return choice ? *choice : kChoices[0];
}

bool KnownProfile(std::string_view profile) { return Find(profile) != nullptr; }

}  // namespace fleet
