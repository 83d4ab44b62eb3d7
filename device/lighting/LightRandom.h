#pragma once

#include <cstdint>
#include <random>

namespace lighting {

// The random choices of the effects (sparkles, hues). A fixed, fully specified generator, so a seed
// reproduces a run anywhere: x = x * 48271 mod (2^31 - 1), a seed of 0 starting from 1.
class LightRandom {
  public:
    explicit LightRandom(uint32_t seed = 1) : engine_(seed) {}
    void Seed(uint32_t seed) { engine_.seed(seed); }
    uint32_t Next() { return static_cast<uint32_t>(engine_()); }
    uint8_t Below(uint32_t bound) { return static_cast<uint8_t>(Next() % bound); }

  private:
    std::minstd_rand engine_;
};

}  // namespace lighting
