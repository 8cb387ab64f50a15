#pragma once
#include <array>
#include <string>
#include <string_view>

// Which values of a report the fleet table shows: for the chargers U_BATT, I_BATT, T_END and
// the charge section; for the other device kinds the values their pages lead with.
namespace fleet {

constexpr int kMainValueCount = 4;

struct MainValueColumn {
  const char* tag;     // the tag's name in the report's "values"
  const char* header;  // the column's head (CP437), at most 8 characters
  const char* headerGerman;
  int decimals;  // places shown after the point
};

struct MainValueChoice {
  const char* profile;  // the report's "profile": a name, or a prefix ending in "*"
  std::array<MainValueColumn, kMainValueCount> columns;
};

// The row of the one table for a profile name; the first charger row for a name the table
// does not know.
const MainValueChoice& MainValuesOf(std::string_view profile);
// True when the profile is one of the table's own (not the fallback).
bool KnownProfile(std::string_view profile);

// The tag that holds the status bits of every kind: not 0 is an alarm.
constexpr char kStatusBitsTag[] = "ERRBITS";

}  // namespace fleet
