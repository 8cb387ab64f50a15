/*
 * Spoils at most one byte of a report, with chance p, and returns which kind of damage it did.
 */
#include "tools/vkrsim/noise.h"

namespace vkrsim {
namespace {

// Never 0, since XOR with 0 would leave the byte unchanged.
uint8_t NonZeroMask(Rng& rng) { return static_cast<uint8_t>(1 + RandomBelow(rng, 255)); }

}  // namespace

Damage DamageReport(std::vector<uint8_t>& body, size_t markerSize, double p, Rng& rng) {
  if (body.size() <= markerSize || UniformRandom(rng) >= p) return Damage::None;
  // The marker is the tail of body: indices from words on are its bytes.
  const size_t words = body.size() - markerSize;
  switch (RandomBelow(rng, 3)) {
    case 0: body[RandomBelow(rng, words)] ^= NonZeroMask(rng); return Damage::FlippedByte;
    case 1:
      body.erase(body.begin() + static_cast<std::ptrdiff_t>(RandomBelow(rng, words)));
      return Damage::LostByte;
    default:
      body[words + RandomBelow(rng, markerSize)] ^= NonZeroMask(rng);
      return Damage::BrokenMarker;
  }
}

}  // namespace vkrsim
