#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "monitor/core/tag_table.h"
#include "tools/vkrsim/charge_model.h"
#include "tools/vkrsim/drive_model.h"
#include "tools/vkrsim/noise.h"
#include "tools/vkrsim/pacing.h"
#include "tools/vkrsim/rng.h"

// The charger's byte stream, one report at a time, with line faults and pauses.
namespace vkrsim {

struct StreamOptions {
  int profile = 1;        // 1 VKR, 2 MORV
  double noise = 0;       // probability that a report is damaged
  double gapSeconds = 0;  // silence after every gapEvery reports
  int gapEvery = 0;       // 0: no gaps
  bool hot = false;
  uint64_t seed = 1;
  double sectionSeconds = 60;
  double byteRate = ByteRate();
  std::optional<mon::LinkProfile> fileProfile;  // --profile-file: that device instead
  int kmConstant = 6000;                        // motor turns per km of the drive
};

// What goes out next: silence first, then the bytes. The first chunk carries the opening
// frame marker too; every chunk ends with the marker that closes its report.
struct Chunk {
  double silenceBefore = 0;
  std::vector<uint8_t> bytes;
  Damage damage = Damage::None;
  Report report;  // the report as built, before any damage
};

struct Stream {
  StreamOptions options;
  mon::LinkProfile profile;
  ChargeState charge;
  DriveState drive;  // the vehicle of a driving or charging controller's profile
  bool fromFile = false;
  Rng noiseRng;
  uint64_t reports = 0;  // reports handed out so far
};

void StartStream(Stream& stream, const StreamOptions& options);
// The values of the next report of a profile from a file: the drive for the driving kinds,
// the charge (with the standing vehicle's counters) for the others.
SlotValues DeviceValues(const Stream& stream);
Chunk NextChunk(Stream& stream);

}  // namespace vkrsim
