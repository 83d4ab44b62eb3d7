/*
 * Computes frames into a fixed array of light values, of which only the first count_ are written
 * or exposed. The whole-device effects fill every light from the setting through the brightness
 * table and the breathing curves. The ripple effects keep per-light intensities in
 * ReactiveBuffers, move marks round its ring and decay each intensity one step per frame. All
 * effects share EngineState's step, so a change of effect continues from the step left behind, and
 * AdvanceStep brings a left-over step back inside the new cycle. SeedRipple gives the ripples
 * their first mark.
 */
#include "device/lighting/LightEngine.h"

#include <algorithm>

namespace lighting {

void ReactiveBuffers::Clear() {
    intensity.fill(0);
    ring.fill(0);
    saved = 0;
}

// Only the first 9 positions are read because the mouse ripple has nine light groups; a mark
// further on stays unseen until it comes round.
void ReactiveBuffers::ApplyMarks() {
    for (size_t i = 0; i < 9; ++i) {
        if (ring[i] != 0) {
            intensity[i] = 255;
        }
    }
}

// Going up, a mark at position 22 moves into the saved byte and comes back at position 0 one
// rotation later, so crossing that gap takes two rotations.
void ReactiveBuffers::RotateRing(bool up) {
    if (up) {
        const uint8_t leaving = ring[kRingSize - 1];
        std::copy_backward(ring.begin(), ring.end() - 1, ring.end());
        ring[0] = saved;
        saved = leaving;
    } else {
        const uint8_t leaving = ring[0];
        std::copy(ring.begin() + 1, ring.end(), ring.begin());
        ring[kRingSize - 1] = saved;
        saved = leaving;
    }
}

// The length is held to the ring size; up moves the entry at length-1 to position 0 and down moves
// position 0 to length-1, e.g. length 8 up takes position 7 to 0.
void ReactiveBuffers::RotateClosed(size_t length, bool up) {
    const auto first = ring.begin();
    const auto last = ring.begin() + static_cast<std::ptrdiff_t>(std::min(length, kRingSize));
    if (up) {
        std::rotate(first, last - 1, last);
    } else {
        std::rotate(first, first + 1, last);
    }
}

// A larger count is cut to kMaxLights, so every loop bounded by count_ stays inside the per-light
// arrays.
LightEngine::LightEngine(size_t lightCount) : count_(std::min(lightCount, kMaxLights)) {}

// Forward wraps at the limit (limit 128: 127 goes to 0), backward goes from 0 to limit-1; a step
// of 150 left by a 192 cycle becomes 0 forward or 127 backward.
void LightEngine::AdvanceStep(uint8_t limit, uint8_t direction) {
    uint8_t& step = state_.step;
    if (direction != 0) {
        step = step + 1 >= limit ? 0 : static_cast<uint8_t>(step + 1);
    } else {
        step = step == 0 || step > limit ? static_cast<uint8_t>(limit - 1) : static_cast<uint8_t>(step - 1);
    }
}

void LightEngine::Fill(LightValue value) {
    std::fill(values_.begin(), values_.begin() + static_cast<std::ptrdiff_t>(count_), value);
}

void LightEngine::ColourChangingBreathing(const LightSetting& s) {
    AdvanceStep(128, s.direction);
    // The colour moves on once per breath, at step 0; index 192 reads the wheel's repeat of entry
    // 0, and the next move returns to 0.
    if (state_.step == 0) {
        const int next = state_.colourIndex + 16;
        state_.colourIndex = next > 192 ? 0 : static_cast<uint8_t>(next);
    }
    const Rgb colour = s.multiColour ? kColourWheel[state_.colourIndex] : SettingColour(s);
    // At the curve's peak of 255 and brightness level 4: 255 * 255 / 256 = 254.
    Fill(MakeValue(colour, Scale(kBreathingCurve[state_.step], Brightness(s.brightness))));
}

void LightEngine::FourColourBreathing(const LightSetting& s) {
    AdvanceStep(128, s.direction);
    // The colour index may still hold a wheel index of the colour-changing effect.
    if (state_.colourIndex > 3) {
        state_.colourIndex = 0;
    }
    if (state_.step == 0) {
        state_.colourIndex = state_.colourIndex + 1 > 3 ? 0 : static_cast<uint8_t>(state_.colourIndex + 1);
    }
    Fill(MakeValue(kFourColours[state_.colourIndex],
                   Scale(kBreathingCurve[state_.step], Brightness(s.brightness))));
}

void LightEngine::Static(const LightSetting& s) {
    Fill(MakeValue(SettingColour(s), Brightness(s.brightness)));
}

void LightEngine::SpectrumCycle(const LightSetting& s) {
    AdvanceStep(192, s.direction);
    Fill(MakeValue(kColourWheel[state_.step], Brightness(s.brightness)));
}

bool LightEngine::BlinkDue(const LightSetting& s, uint64_t nowMs) {
    // Level 0 waits 28 * 200 = 5600 ms, level 4 waits 1400 ms, and an unknown level waits 0 ms, so
    // it toggles on every call. A time before the last change wraps to a large unsigned difference
    // and counts as due.
    if (nowMs - state_.lastBlinkMs < BlinkHalfPeriodMs(s.speed)) {
        return false;
    }
    state_.blinkOn = !state_.blinkOn;
    state_.lastBlinkMs = nowMs;
    return true;
}

void LightEngine::ColourChangingBlink(const LightSetting& s, uint64_t nowMs) {
    if (BlinkDue(s, nowMs)) {
        // The step moves on at every toggle, dark ones too, so lit phases show wheel entries 32
        // apart: 16, 48, 80, 112, 144, 176, then 16 again.
        const int next = state_.step + 16;
        state_.step = next >= 192 ? 0 : static_cast<uint8_t>(next);
    }
    if (!state_.blinkOn) {
        Off();
        return;
    }
    const Rgb colour = s.multiColour ? kColourWheel[state_.step] : SettingColour(s);
    Fill(MakeValue(colour, Brightness(s.brightness)));
}

void LightEngine::FourColourBlink(const LightSetting& s, uint64_t nowMs) {
    // The shared step may come from a longer cycle; the four colours are indexed 0-3 only.
    if (state_.step > 3) {
        state_.step = 0;
    }
    if (BlinkDue(s, nowMs)) {
        // As in the colour-changing blink, every toggle, on or off, moves to the next colour.
        state_.step = state_.step + 1 > 3 ? 0 : static_cast<uint8_t>(state_.step + 1);
    }
    if (!state_.blinkOn) {
        Off();
        return;
    }
    Fill(MakeValue(kFourColours[state_.step], Brightness(s.brightness)));
}

void LightEngine::Off() {
    Fill({});
}

void LightEngine::MouseWave(const LightSetting& s) {
    const uint8_t b = Brightness(s.brightness);
    if (s.multiColour) {
        AdvanceStep(192, s.direction);
        // Each light's hue is 7 entries past the previous one's, starting one past the step: step
        // 190 gives light 0 hue 191 and light 1 hue 6.
        unsigned hue = (state_.step + 1u) % 192u;
        for (size_t i = 0; i < count_; ++i) {
            values_[i] = MakeValue(kColourWheel[hue], b);
            hue = (hue + 7u) % 192u;
        }
    } else {
        AdvanceStep(96, s.direction);
        // Without multi-colour, the setting's colour breathes along the 96-entry short curve, with
        // the same 7-entry offset between neighbouring lights.
        unsigned k = (state_.step + 1u) % 96u;
        for (size_t i = 0; i < count_; ++i) {
            values_[i] = MakeValue(SettingColour(s), Scale(kShortBreathingCurve[k], b));
            k = (k + 7u) % 96u;
        }
    }
}

Rgb LightEngine::RippleColour(const LightSetting& s) {
    if (!s.multiColour) {
        return SettingColour(s);
    }
    // Each call also moves the shared step, so within one frame successive groups or lights get
    // colours 12 entries apart, and the next frame's AdvanceStep starts from the last call's step.
    int next = state_.step + 12;
    if (next >= 192) {
        next -= 192;
    }
    state_.step = static_cast<uint8_t>(next);
    return kColourWheel[state_.step];
}

void LightEngine::MouseRipple(const LightSetting& s) {
    // Light numbers of each group; 255 and numbers past the light count light nothing.
    static constexpr uint8_t kGroups[9][3] = {{0, 18, 18},  {1, 255, 17}, {2, 255, 16},
                                              {3, 255, 15}, {4, 255, 14}, {5, 255, 13},
                                              {6, 255, 12}, {7, 9, 11},   {8, 9, 10}};
    AdvanceStep(192, s.direction);
    // Marks are taken before the rotation and before this frame's decay, so a freshly marked group
    // first shows 215, not 255; with fine decay (mode not 0) it then goes 175, 135, 95, 65, 35,
    // 25, 17, 9, 8.
    reactive_.ApplyMarks();
    reactive_.RotateRing(s.direction != 0);
    const uint8_t b = Brightness(s.brightness);
    for (size_t g = 0; g < 9; ++g) {
        Decay(reactive_.intensity[g], s.mode != 0);
        const Rgb colour = RippleColour(s);
        // Groups are written in order, so light 9, shared by groups 7 and 8, ends with group 8's
        // value.
        for (uint8_t light : kGroups[g]) {
            if (light < count_) {
                values_[light] = MakeValue(colour, Scale(reactive_.intensity[g], b));
            }
        }
    }
}

void LightEngine::PadRippleMarks(size_t ringLength, const LightSetting& s) {
    // The counter is read before it is incremented: even counts mark and rotate, odd counts return
    // at once, and its wrap at 256 keeps the alternation.
    if ((state_.rippleFrames++ & 1u) != 0) {
        return;
    }
    // Copies marks from position 1 on, below both the light count and the ring size.
    for (size_t n = 1; n < count_ && n < ReactiveBuffers::kRingSize; ++n) {
        if (reactive_.ring[n] != 0) {
            reactive_.intensity[n] = 255;
        }
    }
    // Here a direction of 0 turns the ring up.
    reactive_.RotateClosed(ringLength, s.direction == 0);
}

// With a direction the intensity of light 0 decides, without one the intensity of the last light.
bool LightEngine::PadKeepsColour(const LightSetting& s) const {
    return s.direction != 0 ? reactive_.intensity[0] != 0 : reactive_.intensity[count_ - 1] != 0;
}

void LightEngine::ShowPadLight(size_t light, const LightSetting& s, bool keep, Rgb colour,
                               uint8_t intensity) {
    if (light >= count_) {
        return;
    }
    const uint8_t brightness = Scale(intensity, Brightness(s.brightness));
    // Keeping writes the brightness alone, so the light holds the colour of an earlier frame.
    if (keep) {
        values_[light].brightness = brightness;
    } else {
        values_[light] = MakeValue(colour, brightness);
    }
}

void LightEngine::PairRipple(const LightSetting& s) {
    static constexpr uint8_t kPairs[7][2] = {{1, 14}, {2, 13}, {3, 12}, {4, 11}, {5, 10}, {6, 9}, {7, 8}};
    AdvanceStep(192, s.direction);
    PadRippleMarks(8, s);
    for (size_t i = 0; i < 7; ++i) {
        Decay(reactive_.intensity[i], true);
        // Pair i follows intensity i, so both lights of a pair show the same value; RippleColour
        // runs only when the colour is not kept, so kept frames leave the step where it is.
        const bool keep = s.multiColour && PadKeepsColour(s);
        const Rgb colour = keep ? Rgb{} : RippleColour(s);
        ShowPadLight(kPairs[i][0], s, keep, colour, reactive_.intensity[i]);
        ShowPadLight(kPairs[i][1], s, keep, colour, reactive_.intensity[i]);
    }
}

void LightEngine::LightRipple(const LightSetting& s) {
    AdvanceStep(192, s.direction);
    PadRippleMarks(ReactiveBuffers::kRingSize, s);
    for (size_t i = 0; i < count_; ++i) {
        Decay(reactive_.intensity[i], true);
        const bool keep = s.multiColour && PadKeepsColour(s);
        const Rgb colour = keep ? Rgb{} : RippleColour(s);
        // Each light follows its own intensity, with marks travelling the full 23-position ring.
        ShowPadLight(i, s, keep, colour, reactive_.intensity[i]);
    }
}

void LightEngine::SeedRipple() {
    reactive_.Clear();
    reactive_.ring[0] = 1;
    // A count of 0 makes the next pad or headset ripple frame a marking one.
    state_.rippleFrames = 0;
}

}  // namespace lighting
