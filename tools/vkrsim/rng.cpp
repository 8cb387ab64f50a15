/*
 * Steps a 64-bit state by an odd constant and mixes a copy of it, so a seed of 0 works too.
 */
#include "tools/vkrsim/rng.h"

namespace vkrsim {

void SeedRng(Rng& rng, uint64_t seed) { rng.state = seed; }

// splitmix64
uint64_t NextRandom(Rng& rng) {
  uint64_t z = (rng.state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// The top 53 bits fit a double exactly, which keeps the result below 1.
double UniformRandom(Rng& rng) { return static_cast<double>(NextRandom(rng) >> 11) * 0x1.0p-53; }

uint64_t RandomBelow(Rng& rng, uint64_t n) { return NextRandom(rng) % n; }

}  // namespace vkrsim
