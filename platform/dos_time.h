#pragma once
#include <cstdint>
#include <ctime>

#include "platform/clock.h"

// Packed DOS date and time stamps.
namespace host {

// Time in the low word (h<<11 | m<<5 | s/2), date in the high word
// ((y-1980)<<9 | mon<<5 | day). Years outside 1980..2107 are clamped to that range.
uint32_t PackDosTime(const DateTime& t);
DateTime UnpackDosTime(uint32_t packed);

// Between host times (seconds since the epoch) and stamps, in local time.
uint32_t DosTimeFromEpoch(std::time_t epoch);
std::time_t EpochFromDosTime(uint32_t packed);

}  // namespace host
