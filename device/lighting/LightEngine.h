#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "device/lighting/LightTables.h"
#include "device/lighting/LightTypes.h"

namespace lighting {

// The fade of a lit key: fast from bright, slow near dark; `fine` makes the last steps 1 instead of 4.
constexpr uint8_t Decayed(uint8_t intensity, bool fine) {
    int v = intensity;
    if (v >= 128) {
        v -= 40;
    } else if (v & 0x40) {
        v -= 30;
    } else if (v & 0x20) {
        v -= 10;
    } else if (v > 16) {
        v -= 8;
    } else if (v != 0) {
        v -= fine ? 1 : 4;
    }
    return static_cast<uint8_t>(v < 0 ? 0 : v);
}

// The same as tables: a ripple decays every key of a frame, and a lookup does it without branches.
inline constexpr auto kDecayTables = [] {
    std::array<std::array<uint8_t, 256>, 2> tables{};
    for (int v = 0; v < 256; ++v) {
        tables[0][v] = Decayed(static_cast<uint8_t>(v), false);
        tables[1][v] = Decayed(static_cast<uint8_t>(v), true);
    }
    return tables;
}();

inline void Decay(uint8_t& intensity, bool fine) {
    intensity = kDecayTables[fine ? 1 : 0][intensity];
}

// Intensities kept between frames by the ripple effects, and the ring a single mark travels round.
struct ReactiveBuffers {
    static constexpr size_t kRingSize = 23;

    std::array<uint8_t, kMaxLights> intensity{};
    std::array<uint8_t, kRingSize> ring{};
    uint8_t saved = 0;

    void Clear();
    // Lights the intensity of each of the first 9 ring positions that holds a mark.
    void ApplyMarks();
    // The 23 positions and the saved byte form one closed ring of 24, so a mark never leaves it.
    void RotateRing(bool up);
    // The pad and headset ripples turn only the first `length` positions, without the saved byte.
    void RotateClosed(size_t length, bool up);
};

struct EngineState {
    uint8_t step = 0;  // shared by every effect: a change of effect continues from it
    uint8_t colourIndex = 0;
    bool blinkOn = false;
    uint64_t lastBlinkMs = 0;
    uint8_t rippleFrames = 0;  // the pad and headset ripples mark on every second frame
};

// The frame computations shared by all device kinds. Each writes every light value from a setting;
// none allocates, locks or reads a clock (the caller passes the time).
class LightEngine {
  public:
    explicit LightEngine(size_t lightCount);

    size_t LightCount() const { return count_; }
    std::span<LightValue> Values() { return {values_.data(), count_}; }
    std::span<const LightValue> Values() const { return {values_.data(), count_}; }

    EngineState& State() { return state_; }
    const EngineState& State() const { return state_; }
    ReactiveBuffers& Reactive() { return reactive_; }
    const ReactiveBuffers& Reactive() const { return reactive_; }

    // The result always lies below `limit`, also for a step left larger by an effect with a longer cycle.
    void AdvanceStep(uint8_t limit, uint8_t direction);

    void ColourChangingBreathing(const LightSetting& s);
    void FourColourBreathing(const LightSetting& s);
    void Static(const LightSetting& s);
    void SpectrumCycle(const LightSetting& s);
    void ColourChangingBlink(const LightSetting& s, uint64_t nowMs);
    void FourColourBlink(const LightSetting& s, uint64_t nowMs);
    void Off();
    void Fill(LightValue value);

    void MouseWave(const LightSetting& s);
    void MouseRipple(const LightSetting& s);
    void PairRipple(const LightSetting& s);
    void LightRipple(const LightSetting& s);

    // What the mouse, mouse pad and headset do when their light settings are applied: a fresh ring with
    // one mark, so the ripples have something to carry.
    void SeedRipple();

  private:
    bool BlinkDue(const LightSetting& s, uint64_t nowMs);
    // The next ripple colour: from the wheel, 12 entries on each time, with multi-colour; else the setting's.
    Rgb RippleColour(const LightSetting& s);
    void PadRippleMarks(size_t ringLength, const LightSetting& s);
    bool PadKeepsColour(const LightSetting& s) const;
    void ShowPadLight(size_t light, const LightSetting& s, bool keep, Rgb colour, uint8_t intensity);

    size_t count_;
    std::array<LightValue, kMaxLights> values_{};
    EngineState state_;
    ReactiveBuffers reactive_;
};

}  // namespace lighting
