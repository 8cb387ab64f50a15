#include "tools/vkrsim/stream.h"

#include "monitor/core/profiles.h"

namespace vkrsim {

void StartStream(Stream& stream, const StreamOptions& options) {
  stream = Stream{};
  stream.options = options;
  bool morv = options.profile == mon::kMorvProfile;
  stream.profile = morv ? mon::MorvProfile() : mon::VkrProfile();
  StartCharge(stream.charge, {morv, options.hot, options.sectionSeconds}, options.seed);
  // Faults draw from their own sequence, so noise does not change the charge's values.
  SeedRng(stream.noiseRng, options.seed ^ 0x6E6F697365ull);
}

Chunk NextChunk(Stream& stream) {
  const StreamOptions& o = stream.options;
  Chunk chunk;
  if (o.gapEvery > 0 && stream.reports > 0 && stream.reports % o.gapEvery == 0) {
    chunk.silenceBefore = o.gapSeconds;
    AdvanceCharge(stream.charge, o.gapSeconds);
  }
  chunk.report = BuildReport(stream.charge, stream.profile);
  const std::vector<uint8_t> marker = FrameMarkerBytes(stream.profile);
  std::vector<uint8_t> body(chunk.report.bytes.begin() + marker.size(), chunk.report.bytes.end());
  body.insert(body.end(), marker.begin(), marker.end());
  // The charger's clock runs by the report it meant to send, whatever the line did to it.
  const double reportSeconds =
      LineSeconds(body.size() + (stream.reports == 0 ? marker.size() : 0), o.byteRate);
  chunk.damage = DamageReport(body, marker.size(), o.noise, stream.noiseRng);
  if (stream.reports == 0) chunk.bytes = marker;
  chunk.bytes.insert(chunk.bytes.end(), body.begin(), body.end());
  ++stream.reports;
  AdvanceCharge(stream.charge, reportSeconds);
  return chunk;
}

}  // namespace vkrsim
