/*
 * Runs a device's light animation behind one mutex, so settings, custom steps and zones can be
 * applied while frames are computed and values copied out. Each pass plays either the custom step
 * list or the current mode, then the zone overlays. The overlays are empty in the base and in
 * MouseLighting and come from the shared zone states on pads. The mouse and pad subclasses map
 * mode numbers to engine effects and seed the ripple state at construction.
 */
#include "device/lighting/DeviceLighting.h"

#include <algorithm>

#include "device/lighting/LightClock.h"
#include "device/lighting/LightTables.h"
#include "device/lighting/ZoneOverlay.h"

namespace lighting {

DeviceLighting::DeviceLighting(size_t lightCount, LightThreadKind threadKind)
    : threadKind_(threadKind), engine_(lightCount) {}

uint8_t DeviceLighting::FrameIntervalTicks() const {
    std::lock_guard lock(mutex_);
    // The interval comes from the current setting's speed.
    return FrameInterval(setting_.speed);
}

bool DeviceLighting::NeedsEveryPass() const {
    std::lock_guard lock(mutex_);
    // A custom list needs every pass because its steps change on their own times; other modes need
    // it only when a present zone animates.
    if (IsCustomMode(setting_.mode)) {
        return true;
    }
    return std::any_of(zones_.begin(), zones_.begin() + static_cast<std::ptrdiff_t>(zoneCount_),
                       [](const ZoneSetting& z) { return z.present && ZoneAnimates(z); });
}

void DeviceLighting::Pass(uint64_t nowMs, bool frameDue) {
    std::lock_guard lock(mutex_);
    // A custom list times its own frames in CustomFrame, so frameDue is ignored for it. Other
    // modes draw only when a frame is due, while overlays run at every pass.
    if (IsCustomMode(setting_.mode)) {
        CustomFrame(nowMs);
    } else if (frameDue) {
        ModeFrame(setting_, nowMs);
    }
    Overlays(nowMs);
}

LightSetting DeviceLighting::Setting() const {
    std::lock_guard lock(mutex_);
    return setting_;
}

void DeviceLighting::SetLightSetting(const LightSetting& setting) {
    std::lock_guard lock(mutex_);
    const LightSetting previous = setting_;
    setting_ = setting;
    // StartsOnReload decides from the old and new settings whether the mode restarts; otherwise
    // the running animation keeps its state.
    if (StartsOnReload(previous, setting)) {
        ModeStarted(setting);
    }
}

void DeviceLighting::ApplyLightSettings(const LightSetting& setting, std::span<const CustomEffect> custom,
                                        std::span<const ZoneSetting> zones) {
    std::lock_guard lock(mutex_);
    const LightSetting previous = setting_;
    setting_ = setting;
    if (StartsOnApply(previous, setting)) {
        ModeStarted(setting);
    }
    custom_.Assign(custom);
    // Zones beyond the fixed capacity are dropped and slots past the given ones are reset, so
    // zones from an earlier apply never linger.
    zoneCount_ = std::min(zones.size(), zones_.size());
    std::copy_n(zones.begin(), zoneCount_, zones_.begin());
    std::fill(zones_.begin() + static_cast<std::ptrdiff_t>(zoneCount_), zones_.end(), ZoneSetting{});
    ZonesAssigned();
}

void DeviceLighting::StartMode(const LightSetting& setting) {
    std::lock_guard lock(mutex_);
    setting_ = setting;
    // Unlike the two setters, this always restarts the mode.
    ModeStarted(setting);
}

void DeviceLighting::ComputeFrame(uint64_t nowMs) {
    std::lock_guard lock(mutex_);
    if (IsCustomMode(setting_.mode)) {
        CustomFrame(nowMs);
    } else {
        // For a non-custom mode a frame is drawn at once, with no due check.
        ModeFrame(setting_, nowMs);
    }
}

void DeviceLighting::ApplyZoneOverlays(uint64_t nowMs) {
    std::lock_guard lock(mutex_);
    Overlays(nowMs);
}

void DeviceLighting::CopyValues(std::span<LightValue> out) const {
    std::lock_guard lock(mutex_);
    const auto values = engine_.Values();
    // Copies as many values as both sides hold; a shorter output gets only the first lights.
    std::copy_n(values.begin(), std::min(out.size(), values.size()), out.begin());
}

LightValue DeviceLighting::Value(size_t light) const {
    std::lock_guard lock(mutex_);
    // An index past the light count reads as a default LightValue.
    return light < engine_.LightCount() ? engine_.Values()[light] : LightValue{};
}

EngineState DeviceLighting::EngineStateCopy() const {
    std::lock_guard lock(mutex_);
    return engine_.State();
}

ReactiveBuffers DeviceLighting::ReactiveCopy() const {
    std::lock_guard lock(mutex_);
    return engine_.Reactive();
}

// The base applies no overlays.
void DeviceLighting::Overlays(uint64_t) {}

void DeviceLighting::CustomFrame(uint64_t nowMs) {
    bool changed = false;
    const CustomEffect* step = custom_.Advance(nowMs, changed);
    // A step naming a custom mode itself would play the list inside the list: it shows dark.
    if (step == nullptr || IsCustomMode(step->setting.mode)) {
        engine_.Off();
        return;
    }
    // The list moves on at every pass, but each step's effect runs at its own speed, as the mode does
    // outside a list: a breathing step computed at every pass would sweep its curve several times
    // between two pictures and flicker.
    const uint8_t speed = std::min<uint8_t>(step->setting.speed, kFrameIntervalTable.size() - 1);
    const uint64_t interval = uint64_t{FrameInterval(speed)} * kTickMs;
    // A new step restarts its mode and draws at once. Otherwise it draws only after its own
    // interval has passed since the last frame drawn.
    if (changed) {
        ModeStarted(step->setting);
    } else if (nowMs - customFrameMs_ < interval) {
        return;
    }
    customFrameMs_ = nowMs;
    ModeFrame(step->setting, nowMs);
}

MouseLighting::MouseLighting() : DeviceLighting(kLightCount, LightThreadKind::ClockTicks) {
    // The ripple state is seeded once, at construction.
    engine_.SeedRipple();
}

void MouseLighting::ModeFrame(const LightSetting& s, uint64_t nowMs) {
    // Mouse modes 0, 1, 3 and 6 all use the wave; 7 and any unlisted number turn the lights off.
    switch (s.mode) {
        case 0:
        case 1:
        case 3:
        case 6:
            engine_.MouseWave(s);
            break;
        case 2:
            engine_.SpectrumCycle(s);
            break;
        case 4:
            engine_.ColourChangingBreathing(s);
            break;
        case 5:
            engine_.Static(s);
            break;
        case 8:
            engine_.ColourChangingBlink(s, nowMs);
            break;
        case 9:
            engine_.MouseRipple(s);
            break;
        case 10:
            engine_.FourColourBreathing(s);
            break;
        case 11:
            engine_.FourColourBlink(s, nowMs);
            break;
        default:  // 7
            engine_.Off();
            break;
    }
}

PadLighting::PadLighting(size_t lightCount) : DeviceLighting(lightCount, LightThreadKind::PassTicks) {
    engine_.SeedRipple();
}

void PadLighting::ModeFrame(const LightSetting& s, uint64_t nowMs) {
    // Pad numbering differs from the mouse's, and here 5 and any unlisted number turn the lights
    // off.
    switch (s.mode) {
        case 0:
            engine_.MouseWave(s);
            break;
        case 1:
            engine_.SpectrumCycle(s);
            break;
        case 2:
            engine_.ColourChangingBreathing(s);
            break;
        case 3:
            engine_.Static(s);
            break;
        case 4:
            engine_.ColourChangingBlink(s, nowMs);
            break;
        case 6:
            engine_.LightRipple(s);
            break;
        case 7:
            engine_.PairRipple(s);
            break;
        default:  // 8
            engine_.Off();
            break;
    }
}

void PadLighting::Overlays(uint64_t nowMs) {
    // Zone effects are laid over the engine's values through process-wide shared state, for the
    // assigned zones only.
    SharedZoneStates::Instance().Apply({zones_.data(), zoneCount_}, engine_.Values(), nowMs);
}

}  // namespace lighting
