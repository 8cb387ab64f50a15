#include "tools/vkrsim/stream.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "monitor/core/device_kinds.h"
#include "monitor/core/profiles.h"

namespace vkrsim {
namespace {

// What a standing vehicle's controller goes on counting while it charges.
constexpr std::array<std::string_view, 4> kVehicleCounters = {"KMZ", "AHZ", "RECUP", "T_K\x9AHL"};

bool Driving(const mon::LinkProfile& profile) {
  return mon::DeviceKindRowOf(mon::DeviceKindOf(profile.reportWords)).driving;
}

// A driving kind asks the drive for every name, a standing one just for the listed counters. A
// name the drive does not know falls through to the charge.
double SlotValue(const Stream& s, std::string_view name, bool driving) {
  double value = 0;
  const bool counter = std::find(kVehicleCounters.begin(), kVehicleCounters.end(), name) !=
                       kVehicleCounters.end();
  if ((driving || counter) && DriveValue(s.drive, name, value)) return value;
  return MeantValue(s.charge, name);
}

void Advance(Stream& s, double seconds) {
  AdvanceCharge(s.charge, seconds);
  if (s.fromFile) AdvanceDrive(s.drive, seconds);
}

Report BuildNext(const Stream& s) {
  if (!s.fromFile) return BuildReport(s.charge, s.profile);
  Report r;
  r.meant = DeviceValues(s);
  r.bytes = EncodeReport(s.profile, r.meant);
  return r;
}

}  // namespace

SlotValues DeviceValues(const Stream& s) {
  SlotValues values{};
  const bool driving = Driving(s.profile);
  // Slot 0 is skipped and the loop stops short of the last slot, even if reportWords is larger;
  // slots not reached stay zero.
  const int words = std::min<int>(s.profile.reportWords, mon::LastSlot(s.profile) - 1);
  for (int i = 1; i <= words; ++i) values[i] = SlotValue(s, s.profile.table[i].name, driving);
  return values;
}

void StartStream(Stream& stream, const StreamOptions& options) {
  stream = Stream{};
  stream.options = options;
  bool morv = options.profile == mon::kMorvProfile;
  stream.profile = morv ? mon::MorvProfile() : mon::VkrProfile();
  StartCharge(stream.charge, {morv, options.hot, options.sectionSeconds}, options.seed);
  if (options.fileProfile) {
    stream.profile = *options.fileProfile;
    // The distance counter is scaled as the monitor scales it from its KM option.
    mon::AdjustKmzDivisor(stream.profile, options.kmConstant);
    stream.fromFile = true;
    // Driving() reads the profile, so the file's profile has to be in place by now.
    StartDrive(stream.drive, options.kmConstant, !Driving(stream.profile), options.seed);
  }
  // Faults draw from their own sequence, so noise does not change the charge's values.
  SeedRng(stream.noiseRng, options.seed ^ 0x6E6F697365ull);
}

Chunk NextChunk(Stream& stream) {
  const StreamOptions& o = stream.options;
  Chunk chunk;
  // With gapEvery = 3 the silence comes before the fourth and seventh reports. The models run on
  // through it, so the next report shows later values.
  if (o.gapEvery > 0 && stream.reports > 0 && stream.reports % o.gapEvery == 0) {
    chunk.silenceBefore = o.gapSeconds;
    Advance(stream, o.gapSeconds);
  }
  chunk.report = BuildNext(stream);
  const std::vector<uint8_t> marker = FrameMarkerBytes(stream.profile);
  // The leading marker moves to the end, because the previous chunk's closing marker already opens
  // this report.
  std::vector<uint8_t> body(chunk.report.bytes.begin() + marker.size(), chunk.report.bytes.end());
  body.insert(body.end(), marker.begin(), marker.end());
  // The charger's clock runs by the report it meant to send, whatever the line did to it.
  const double reportSeconds =
      LineSeconds(body.size() + (stream.reports == 0 ? marker.size() : 0), o.byteRate);
  chunk.damage = DamageReport(body, marker.size(), o.noise, stream.noiseRng);
  // Added after the damage step, so the opening marker goes out intact.
  if (stream.reports == 0) chunk.bytes = marker;
  chunk.bytes.insert(chunk.bytes.end(), body.begin(), body.end());
  ++stream.reports;
  Advance(stream, reportSeconds);
  return chunk;
}

}  // namespace vkrsim
