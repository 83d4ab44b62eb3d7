#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>

#include "device/lighting/CustomEffectList.h"
#include "device/lighting/FrameScheduler.h"
#include "device/lighting/LightEngine.h"
#include "device/lighting/LightTypes.h"

namespace lighting {

// What a lighting thread drives, one pass at a time.
class ILightEffects {
  public:
    virtual ~ILightEffects() = default;
    virtual LightThreadKind ThreadKind() const = 0;
    // Ticks per frame at the current speed level.
    virtual uint8_t FrameIntervalTicks() const = 0;
    // True while something changes on every pass (a custom effect list, an animated zone).
    virtual bool NeedsEveryPass() const = 0;
    // One pass at `nowMs`: the mode's frame when `frameDue` (a custom effect list on every pass), then
    // the zone overlays of the kinds that have them.
    virtual void Pass(uint64_t nowMs, bool frameDue) = 0;
};

// The lighting of one device object: its light setting, light values, effect state, custom effect
// list and zone settings. The user-interface thread changes the settings while the lighting thread
// computes frames; one lock per device object serialises them, so a frame never mixes an old and a
// new setting and nothing is read while it is written.
class DeviceLighting : public ILightEffects {
  public:
    DeviceLighting(size_t lightCount, LightThreadKind threadKind);

    size_t LightCount() const { return engine_.LightCount(); }
    LightThreadKind ThreadKind() const override { return threadKind_; }
    uint8_t FrameIntervalTicks() const override;
    bool NeedsEveryPass() const override;
    void Pass(uint64_t nowMs, bool frameDue) override;

    LightSetting Setting() const;
    // The setting as a device reload brings it.
    void SetLightSetting(const LightSetting& setting);
    // The setting, the custom effect list and the zones, as applying the profile's light settings does.
    void ApplyLightSettings(const LightSetting& setting, std::span<const CustomEffect> custom,
                            std::span<const ZoneSetting> zones);
    // Sets the setting and starts its mode afresh, as a change to that mode does.
    void StartMode(const LightSetting& setting);

    // One frame of the current mode at `nowMs`, without zone overlays.
    void ComputeFrame(uint64_t nowMs);
    // The zone overlays alone, one pass.
    void ApplyZoneOverlays(uint64_t nowMs);

    // The current light values (as many as fit in `out`).
    void CopyValues(std::span<LightValue> out) const;
    LightValue Value(size_t light) const;
    EngineState EngineStateCopy() const;
    ReactiveBuffers ReactiveCopy() const;

  protected:
    // True for the modes that play the custom effect list.
    virtual bool IsCustomMode(uint8_t mode) const = 0;
    virtual void ModeFrame(const LightSetting& s, uint64_t nowMs) = 0;
    // A mode change (or a new custom step) begins: the kind's start-up.
    virtual void ModeStarted(const LightSetting& s) = 0;
    // The kind's rules for whether the mode starts afresh when settings are applied or reloaded.
    virtual bool StartsOnApply(const LightSetting& previous, const LightSetting& next) const = 0;
    virtual bool StartsOnReload(const LightSetting& previous, const LightSetting& next) const = 0;
    virtual void Overlays(uint64_t nowMs);
    virtual void ZonesAssigned() {}

    void CustomFrame(uint64_t nowMs);

    mutable std::mutex mutex_;
    LightThreadKind threadKind_;
    LightSetting setting_;
    LightEngine engine_;
    CustomEffectList custom_;
    uint64_t customFrameMs_ = 0;  // the last frame of the playing custom step
    std::array<ZoneSetting, kMaxLights> zones_{};
    size_t zoneCount_ = 0;
};

// The mouse: 7 lights, waves, ripple and the base effects by the mouse's mode numbers.
class MouseLighting final : public DeviceLighting {
  public:
    static constexpr size_t kLightCount = 7;
    MouseLighting();

  protected:
    bool IsCustomMode(uint8_t mode) const override { return mode >= 12; }
    void ModeFrame(const LightSetting& s, uint64_t nowMs) override;
    void ModeStarted(const LightSetting&) override { engine_.SeedRipple(); }
    bool StartsOnApply(const LightSetting&, const LightSetting&) const override { return true; }
    bool StartsOnReload(const LightSetting&, const LightSetting&) const override { return false; }
};

// The mouse pad (15 lights) and the headset (13): the pad's mode numbers, the pair and light
// ripples and the zone overlays over the process-wide zone state.
class PadLighting final : public DeviceLighting {
  public:
    static constexpr size_t kMousePadLights = 15;
    static constexpr size_t kHeadsetLights = 13;
    explicit PadLighting(size_t lightCount);

  protected:
    bool IsCustomMode(uint8_t mode) const override { return mode == 5 || mode >= 9; }
    void ModeFrame(const LightSetting& s, uint64_t nowMs) override;
    // The system never marks the pad's or headset's ring, leaving their ripples dark; they get the
    // mouse's single travelling mark.
    void ModeStarted(const LightSetting&) override { engine_.SeedRipple(); }
    bool StartsOnApply(const LightSetting&, const LightSetting&) const override { return true; }
    bool StartsOnReload(const LightSetting&, const LightSetting&) const override { return false; }
    void Overlays(uint64_t nowMs) override;
};

}  // namespace lighting
