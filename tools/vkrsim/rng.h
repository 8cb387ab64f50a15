#pragma once
#include <cstdint>

// A small generator whose sequence is the same on every platform, so --seed runs repeat.
namespace vkrsim {

struct Rng {
  uint64_t state = 1;
};

void SeedRng(Rng& rng, uint64_t seed);
uint64_t NextRandom(Rng& rng);
// Uniform in [0, 1).
double UniformRandom(Rng& rng);
// Uniform in [0, n); n > 0.
uint64_t RandomBelow(Rng& rng, uint64_t n);

}  // namespace vkrsim
