#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "device/lighting/DeviceLighting.h"
#include "device/lighting/KeyboardGrids.h"
#include "device/lighting/LightRandom.h"
#include "device/lighting/ZoneOverlay.h"

namespace lighting {

enum class KeyState : uint8_t { None, Held, Released };

// The four ripple masks: byte c is grid column c, bit r grid row r (bits 6 and 7 lie below the grid).
enum RippleMask : size_t { kUpLeft = 0, kUpRight = 1, kDownRight = 2, kDownLeft = 3 };

struct KeyboardEffectState {
    std::array<uint8_t, kb::kPositions> intensity{};  // also the breathing phase of mode 11
    std::array<uint8_t, kb::kPositions> hue{};
    std::array<uint8_t, kb::kPositions> phase2{};  // breathing phase of mode 16
    std::array<KeyState, kb::kPositions> keyState{};
    std::array<bool, kb::kPositions> pressed{};
    std::array<std::array<uint8_t, kb::kColumns>, 4> masks{};
    uint8_t phase = 0;  // the opening show's phase; the ripple's every-second-frame count
};

// The keyboard's 126 positions: its own per-key effects by the keyboard's mode numbers (0-24, 25 and
// above the custom effect list), mode start-ups, key reactions, zone overlays with a state per entry,
// and the custom colours of mode 8.
class KeyboardLighting final : public DeviceLighting {
  public:
    KeyboardLighting();

    void SeedRandom(uint32_t seed);

    // A key report: `slot` turned into the first position the key map gives it (`slotOfPosition`,
    // 255 meaning none), then the reaction of the current mode (19, 20, 21; others ignore keys).
    void KeyReaction(uint8_t slot, bool press, std::span<const uint8_t> slotOfPosition);
    void KeyReactionAt(uint8_t position, bool press);

    // The profile's colours of the current custom set (mode 8): kept for the mode's start-up and put
    // into the light values now.
    void LoadCustomColours(std::span<const CustomLightColour> colours);
    // Every position takes the setting's colour (lit) or black; CustomColours then gives the set to store.
    void FillCustomColours(bool lit);
    // Mode 8 only, a position below the light count: the position takes the setting's colour.
    bool PaintKey(size_t position);
    // The custom colours of all positions: as loaded, with filled or painted ones at alpha 255.
    std::array<CustomLightColour, kb::kPositions> CustomColours() const;

    KeyboardEffectState EffectState() const;
    ZoneState ZoneStateOf(size_t position) const;

  protected:
    bool IsCustomMode(uint8_t mode) const override { return mode >= 25; }
    void ModeFrame(const LightSetting& s, uint64_t nowMs) override;
    void ModeStarted(const LightSetting& s) override;
    bool StartsOnApply(const LightSetting& previous, const LightSetting& next) const override {
        return previous.mode != next.mode;
    }
    bool StartsOnReload(const LightSetting& previous, const LightSetting& next) const override {
        return previous.mode != next.mode;
    }
    void Overlays(uint64_t nowMs) override;
    void ZonesAssigned() override { zoneStates_.fill({}); }

  private:
    Rgb ColourOf(size_t p, const LightSetting& s) const;
    void ShowAtIntensity(size_t p, const LightSetting& s);
    void DecayAndShowAll(const LightSetting& s);
    void DecayAndShowKeyOrder(const LightSetting& s);
    void Light(uint8_t p, const LightSetting& s);  // intensity 255, a random hue with multi-colour

    void Seed(size_t column, unsigned bit);
    uint8_t ColumnBits(size_t column) const;
    void Mark(const LightSetting& s);
    void Spread();
    void StartHues();

    void ColumnWave(const LightSetting& s, bool rows);
    void HueCycle(const LightSetting& s);
    void CentreRipple(const LightSetting& s);
    void OpeningShow(const LightSetting& s);
    void OrderWave(const LightSetting& s);
    void CustomStatic(const LightSetting& s);
    void Sparkle(const LightSetting& s);
    void Breathing(const LightSetting& s, bool slow);
    void RunningLight(const LightSetting& s);
    void RingWave(const LightSetting& s);
    void FineColumnWave(const LightSetting& s);
    void BouncingRipple(const LightSetting& s);
    void Sweep(const LightSetting& s);
    void ReactiveRipple(const LightSetting& s);
    void ReactiveFade(const LightSetting& s);

    void RippleReaction(uint8_t position);
    void FadeReaction(uint8_t position, bool press);
    void NeighbourReaction(uint8_t position, bool press);
    // Whether a pressed position other than `position` lies at (column, row) or among its neighbours.
    bool NeighbourPressed(int column, int row, uint8_t position) const;

    KeyboardEffectState fx_;
    LightRandom random_;
    std::array<CustomLightColour, kb::kPositions> customColours_{};
    std::array<ZoneState, kMaxLights> zoneStates_{};
};

}  // namespace lighting
