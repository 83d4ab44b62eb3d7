/*
 * Computes the keyboard's 126 light positions. ModeStarted resets and seeds the effect state fx_
 * when a mode begins, ModeFrame runs one effect per frame, and key reports reach the reactive
 * modes through KeyReaction. Most effects keep an intensity per position that passes through Decay
 * each frame and that ShowAtIntensity turns into a light value. The ripples also keep four
 * direction masks, which Seed sets, Mark draws and Spread moves. Public entry points take mutex_;
 * the private helpers rely on their caller holding it.
 */
#include "device/lighting/KeyboardLighting.h"

#include <algorithm>

namespace lighting {
namespace {

using kb::kNoPosition;

// Column offset, row offset and two intensity amounts, all taken relative to the pressed key's
// grid cell.
struct Neighbour {
    int dc;
    int dr;
    uint8_t brighten;
    uint8_t dim;
};

// The cells a key press in mode 20 reaches, with what a press adds and a release takes away.
constexpr std::array<Neighbour, 12> kNeighbours = {{
    {0, -1, 150, 15},
    {0, 1, 150, 15},
    {-1, 0, 150, 15},
    {1, 0, 150, 15},
    {0, -2, 90, 90},
    {0, 2, 90, 90},
    {-1, -1, 90, 90},
    {1, -1, 90, 90},
    {-1, 1, 90, 90},
    {1, 1, 90, 90},
    {-2, 0, 60, 90},
    {2, 0, 60, 90},
}};

// Anything outside the 23 by 6 grid reads as kNoPosition, so neighbour offsets at an edge find
// nothing.
uint8_t GridAt(int column, int row) {
    if (column < 0 || row < 0 || column >= static_cast<int>(kb::kColumns) ||
        row >= static_cast<int>(kb::kRows)) {
        return kNoPosition;
    }
    return kb::kGrid[static_cast<size_t>(column)][static_cast<size_t>(row)];
}

// The sum is taken in int before clamping, so 200 + 150 gives 255 and 10 - 90 gives 0 rather than
// a wrapped byte.
uint8_t AddCapped(uint8_t value, int amount) {
    return static_cast<uint8_t>(std::clamp(value + amount, 0, 255));
}

}  // namespace

KeyboardLighting::KeyboardLighting() : DeviceLighting(kb::kPositions, LightThreadKind::ClockTicks) {}

void KeyboardLighting::SeedRandom(uint32_t seed) {
    std::lock_guard lock(mutex_);
    random_.Seed(seed);
}

KeyboardEffectState KeyboardLighting::EffectState() const {
    std::lock_guard lock(mutex_);
    return fx_;
}

ZoneState KeyboardLighting::ZoneStateOf(size_t position) const {
    std::lock_guard lock(mutex_);
    return position < zoneStates_.size() ? zoneStates_[position] : ZoneState{};
}

Rgb KeyboardLighting::ColourOf(size_t p, const LightSetting& s) const {
    return s.multiColour ? kColourWheel[fx_.hue[p]] : SettingColour(s);
}

// The position's colour, scaled by its intensity and the setting's brightness, becomes its light
// value.
void KeyboardLighting::ShowAtIntensity(size_t p, const LightSetting& s) {
    engine_.Values()[p] = MakeValue(ColourOf(p, s), Scale(fx_.intensity[p], Brightness(s.brightness)));
}

void KeyboardLighting::DecayAndShowAll(const LightSetting& s) {
    for (size_t p = 0; p < kb::kPositions; ++p) {
        Decay(fx_.intensity[p], true);
        ShowAtIntensity(p, s);
    }
}

// Positions outside kKeyOrder are neither decayed nor rewritten here, so they keep their last
// value.
void KeyboardLighting::DecayAndShowKeyOrder(const LightSetting& s) {
    for (uint8_t p : kb::kKeyOrder) {
        Decay(fx_.intensity[p], true);
        ShowAtIntensity(p, s);
    }
}

// Positions of 126 and above are ignored, which also skips the kNoPosition padding in the tables.
// A lit key starts at full intensity and, in multi-colour, with a fresh random hue.
void KeyboardLighting::Light(uint8_t p, const LightSetting& s) {
    if (p >= kb::kPositions) {
        return;
    }
    fx_.intensity[p] = 255;
    if (s.multiColour) {
        fx_.hue[p] = random_.Below(192);
    }
}

// Sets one row bit of a column in every direction mask, so the ripple leaves that cell in all
// directions at once.
void KeyboardLighting::Seed(size_t column, unsigned bit) {
    for (auto& mask : fx_.masks) {
        mask[column] = static_cast<uint8_t>(mask[column] | (1u << bit));
    }
}

uint8_t KeyboardLighting::ColumnBits(size_t column) const {
    uint8_t bits = 0;
    for (const auto& mask : fx_.masks) {
        bits = static_cast<uint8_t>(bits | mask[column]);
    }
    return bits;
}

// Lights each cell whose row bit is set in any mask of its column. Bits 6 and 7 have no row and
// light nothing.
void KeyboardLighting::Mark(const LightSetting& s) {
    for (size_t c = 0; c < kb::kColumns; ++c) {
        const uint8_t bits = ColumnBits(c);
        for (size_t r = 0; r < kb::kRows; ++r) {
            if (bits & (1u << r)) {
                Light(kb::kGrid[c][r], s);
            }
        }
    }
}

// Up masks shift one row up and down masks one row down. At the same time, every column takes the
// old bits of its neighbour on the side it moves from. After k calls, a seed at column c, row r
// has become the edges of a diamond: for example, the up-left mask holds column c-j at row
// r-(k-j).
void KeyboardLighting::Spread() {
    constexpr size_t last = kb::kColumns - 1;
    auto& upLeft = fx_.masks[kUpLeft];
    auto& downLeft = fx_.masks[kDownLeft];
    for (size_t c = 0; c < last; ++c) {
        upLeft[c] = static_cast<uint8_t>(upLeft[c] >> 1 | upLeft[c + 1]);
        downLeft[c] = static_cast<uint8_t>(downLeft[c] << 1 | downLeft[c + 1]);
    }
    upLeft[last] = static_cast<uint8_t>(upLeft[last] >> 1);
    downLeft[last] = static_cast<uint8_t>(downLeft[last] << 1);
    auto& upRight = fx_.masks[kUpRight];
    auto& downRight = fx_.masks[kDownRight];
    // The right-moving masks are walked from the last column down so that each column reads its
    // left neighbour's old bits. Walking upwards would carry a bit across the whole row in one
    // call.
    for (size_t c = last; c > 0; --c) {
        upRight[c] = static_cast<uint8_t>(upRight[c] >> 1 | upRight[c - 1]);
        downRight[c] = static_cast<uint8_t>(downRight[c] << 1 | downRight[c - 1]);
    }
    upRight[0] = static_cast<uint8_t>(upRight[0] >> 1);
    downRight[0] = static_cast<uint8_t>(downRight[0] << 1);
}

// Successive positions get hues 33 apart, jumping 97 instead while the value is in 160 to 222,
// with byte wrap. For example: 0, 33, 66, 99, 132, 165, then 165 + 97 = 262 wraps to 6.
void KeyboardLighting::StartHues() {
    uint8_t value = 0;
    for (size_t p = 0; p < kb::kPositions; ++p) {
        value = static_cast<uint8_t>(value + (value >= 160 && value <= 222 ? 97 : 33));
        fx_.hue[p] = value;
    }
}

// Every mode starts with empty masks and zero intensity, phase and step. The cases below add only
// the seeds or start values their effect needs.
void KeyboardLighting::ModeStarted(const LightSetting& s) {
    for (auto& mask : fx_.masks) {
        mask.fill(0);
    }
    fx_.intensity.fill(0);
    fx_.phase = 0;
    engine_.State().step = 0;
    switch (s.mode) {
        case 5:
            Seed(9, 6);
            break;
        // The stored per-key colours show from the first frame; CustomStatic later sets only the
        // brightness.
        case 8: {
            auto values = engine_.Values();
            for (size_t p = 0; p < kb::kPositions; ++p) {
                values[p].red = customColours_[p].red;
                values[p].green = customColours_[p].green;
                values[p].blue = customColours_[p].blue;
            }
            StartHues();
            break;
        }
        // Each cell's start intensity is read from kColumnPhases at 6 x column + row, so the
        // largest index is 6 x 22 + 6 = 138. Each column's hue is 7 further along.
        case 11:
            for (size_t c = 0; c < kb::kColumns; ++c) {
                for (size_t r = 0; r < 7; ++r) {
                    const uint8_t p = kb::kGrid7[c][r];
                    if (p != kNoPosition) {
                        fx_.intensity[p] = kb::kColumnPhases[6 * c + r];
                        fx_.hue[p] = static_cast<uint8_t>(7 * c);
                    }
                }
            }
            break;
        case 15:
            Seed(1, 0);
            break;
        // Phases fall 35 per row and 8 per column, adding 158 when below 35. Column 0 starts from
        // 192 and gives rows 0 to 6 the phases 157, 122, 87, 52, 17, 175, 140.
        case 16:
            for (size_t c = 0; c < kb::kColumns; ++c) {
                int value = 192 - 8 * static_cast<int>(c);
                for (size_t r = 0; r < 7; ++r) {
                    value = value >= 35 ? value - 35 : value + 158;
                    const uint8_t p = kb::kGrid7[c][r];
                    if (p != kNoPosition) {
                        fx_.phase2[p] = static_cast<uint8_t>(value);
                        fx_.hue[p] = static_cast<uint8_t>(7 * c);
                    }
                }
            }
            break;
        default:
            StartHues();
            break;
    }
}

// Modes 20 and 21 share one frame and differ only in how KeyReactionAt handles key reports. Mode
// 24 and any larger number turn the lights off.
void KeyboardLighting::ModeFrame(const LightSetting& s, uint64_t nowMs) {
    switch (s.mode) {
        case 0:
            ColumnWave(s, false);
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
            HueCycle(s);
            break;
        case 5:
            CentreRipple(s);
            break;
        case 6:
            OpeningShow(s);
            break;
        case 7:
            OrderWave(s);
            break;
        case 8:
            CustomStatic(s);
            break;
        case 9:
            Sparkle(s);
            break;
        case 10:
            ColumnWave(s, true);
            break;
        case 11:
            Breathing(s, false);
            break;
        case 12:
            RunningLight(s);
            break;
        case 13:
            RingWave(s);
            break;
        case 14:
            FineColumnWave(s);
            break;
        case 15:
            BouncingRipple(s);
            break;
        case 16:
            Breathing(s, true);
            break;
        case 17:
            engine_.ColourChangingBlink(s, nowMs);
            break;
        case 18:
            Sweep(s);
            break;
        case 19:
            ReactiveRipple(s);
            break;
        case 20:
        case 21:
            ReactiveFade(s);
            break;
        case 22:
            engine_.FourColourBreathing(s);
            break;
        case 23:
            engine_.FourColourBlink(s, nowMs);
            break;
        default:  // 24
            engine_.Off();
            break;
    }
}

void KeyboardLighting::ColumnWave(const LightSetting& s, bool rows) {
    const uint8_t b = Brightness(s.brightness);
    const bool multi = s.multiColour != 0;
    engine_.AdvanceStep(multi ? 192 : 96, s.direction);
    const unsigned step = engine_.State().step;
    auto values = engine_.Values();
    const size_t lines = rows ? kb::kRows : kb::kColumns;
    for (size_t line = 0; line < lines; ++line) {
        const LightValue value =
            multi ? MakeValue(kColourWheel[(step + 1 + 7 * line) % 192], b)
                  : MakeValue(SettingColour(s), Scale(kShortBreathingCurve[(step + 1 + 7 * line) % 96], b));
        const size_t across = rows ? kb::kColumns : kb::kRows;
        for (size_t i = 0; i < across; ++i) {
            const uint8_t p = rows ? kb::kGrid[i][line] : kb::kGrid[line][i];
            if (p != kNoPosition) {
                values[p] = value;
            }
        }
    }
}

void KeyboardLighting::HueCycle(const LightSetting& s) {
    const uint8_t b = Brightness(s.brightness);
    auto values = engine_.Values();
    for (size_t p = 0; p < kb::kPositions; ++p) {
        fx_.hue[p] = fx_.hue[p] + 1 >= 192 ? 0 : static_cast<uint8_t>(fx_.hue[p] + 1);
        values[p] = MakeValue(kColourWheel[fx_.hue[p]], b);
    }
}

// Restarts the ripple from column 9 when its combined bits have narrowed to bit 0 alone or bit 6
// alone. Both tests use the same reading, taken before either seed.
void KeyboardLighting::CentreRipple(const LightSetting& s) {
    const uint8_t bits = ColumnBits(9);
    if (bits == 0x01) {
        Seed(9, 0);
    }
    if (bits == 0x40) {
        Seed(9, 6);
    }
    // The ripple moves only on even frames, while the glow decays on every frame.
    if ((fx_.phase++ & 1u) == 0) {
        Mark(s);
        Spread();
    }
    DecayAndShowAll(s);
}

// A five-phase show. Phase 0 lights one kOpening row per frame. Phase 1 lights 31 pairs, cycling
// over kOpeningPairs, and then waits for position 72 to go dark. Phase 2 seeds a ripple at
// position 52. Phase 3 spreads it until position 124 lights. Phase 4 waits for 124 to go dark and
// starts again.
void KeyboardLighting::OpeningShow(const LightSetting& s) {
    uint8_t& step = engine_.State().step;
    switch (fx_.phase) {
        case 0:
            if (step >= kb::kOpening.size()) {
                step = 0;
            }
            for (uint8_t p : kb::kOpening[step]) {
                Light(p, s);
            }
            if (++step == kb::kOpening.size()) {
                step = 0;
                fx_.phase = 1;
            }
            break;
        case 1:
            if (step <= 30) {
                const auto& pair = kb::kOpeningPairs[step % kb::kOpeningPairs.size()];
                Light(pair[0], s);
                Light(pair[1], s);
                ++step;
            } else if (fx_.intensity[72] == 0) {
                step = 0;
                fx_.phase = 2;
            }
            break;
        case 2:
            RippleReaction(52);
            fx_.phase = 3;
            break;
        case 3:
            Mark(s);
            Spread();
            if (fx_.intensity[124] != 0) {
                fx_.phase = 4;
            }
            break;
        default:
            if (fx_.intensity[124] == 0) {
                fx_.phase = 0;
                step = 0;
            }
            break;
    }
    DecayAndShowAll(s);
}

// Consecutive keys of kKeyOrder sit 5 entries apart, on the colour wheel in multi-colour or on the
// breathing curve otherwise.
void KeyboardLighting::OrderWave(const LightSetting& s) {
    const uint8_t b = Brightness(s.brightness);
    auto values = engine_.Values();
    if (s.multiColour) {
        engine_.AdvanceStep(192, s.direction);
        unsigned hue = engine_.State().step;
        for (uint8_t p : kb::kKeyOrder) {
            values[p] = MakeValue(kColourWheel[hue], b);
            hue = (hue + 5) % 192;
        }
    } else {
        engine_.AdvanceStep(96, s.direction);
        unsigned k = engine_.State().step;
        for (uint8_t p : kb::kKeyOrder) {
            values[p] = MakeValue(SettingColour(s), Scale(kShortBreathingCurve[k], b));
            k = (k + 5) % 96;
        }
    }
}

// Only brightness is written. The colours stay as ModeStarted, LoadCustomColours,
// FillCustomColours or PaintKey left them.
void KeyboardLighting::CustomStatic(const LightSetting& s) {
    const uint8_t b = Brightness(s.brightness);
    for (auto& value : engine_.Values()) {
        value.brightness = b;
    }
}

// Each frame, six random key-order keys flash at full intensity with a random hue, then everything
// decays.
void KeyboardLighting::Sparkle(const LightSetting& s) {
    for (int i = 0; i < 6; ++i) {
        const uint8_t p = kb::kKeyOrder[random_.Below(104)];
        fx_.intensity[p] = 255;
        fx_.hue[p] = random_.Below(192);
    }
    DecayAndShowAll(s);
}

// Each key-order position keeps its own phase: in the intensity array for the fast mode (+2 per
// frame) or in phase2 for the slow one (+1). At 192 the phase restarts at 0 with a new random hue,
// so a slow breath lasts 192 frames.
void KeyboardLighting::Breathing(const LightSetting& s, bool slow) {
    const uint8_t b = Brightness(s.brightness);
    auto values = engine_.Values();
    auto& phases = slow ? fx_.phase2 : fx_.intensity;
    for (uint8_t p : kb::kKeyOrder) {
        int phase = phases[p] + (slow ? 1 : 2);
        if (phase >= 192) {
            phase = 0;
            fx_.hue[p] = random_.Below(192);
        }
        phases[p] = static_cast<uint8_t>(phase);
        values[p] = MakeValue(ColourOf(p, s), Scale(kPulseCurve[static_cast<size_t>(phase)], b));
    }
}

// Moves one lit position along kRunningOrder. Forwards, it runs steps 0 to 125, then has a dark
// frame at 126 that restarts at 0. Backwards, it runs 126 down to 1, then has a dark frame at 0
// that restarts at 126.
void KeyboardLighting::RunningLight(const LightSetting& s) {
    uint8_t& step = engine_.State().step;
    uint8_t lit = kNoPosition;
    if (s.direction != 0) {
        if (step <= 125) {
            lit = kb::kRunningOrder[step];
            ++step;
        } else {
            step = 0;
        }
    } else if (step > 0) {
        lit = step < kb::kRunningOrder.size() ? kb::kRunningOrder[step] : kNoPosition;
        --step;
    } else {
        step = 126;
    }
    if (lit != kNoPosition) {
        fx_.intensity[lit] = 254;
    }
    DecayAndShowKeyOrder(s);
}

// Rings sit 7 hues apart; ring entries outside the key order are left as they are.
void KeyboardLighting::RingWave(const LightSetting& s) {
    const uint8_t b = Brightness(s.brightness);
    engine_.AdvanceStep(192, s.direction);
    const unsigned step = engine_.State().step;
    auto values = engine_.Values();
    const auto& inOrder = kb::InKeyOrder();
    for (size_t i = 0; i < kb::kRings.size(); ++i) {
        const LightValue value = MakeValue(kColourWheel[(step + 7 * (i + 1)) % 192], b);
        for (uint8_t p : kb::kRings[i]) {
            if (p != kNoPosition && inOrder[p]) {
                values[p] = value;
            }
        }
    }
}

// Works like ColumnWave over columns, but neighbouring columns are 2 hues or 1 curve entry apart,
// and the single colour follows kPulseCurve.
void KeyboardLighting::FineColumnWave(const LightSetting& s) {
    const uint8_t b = Brightness(s.brightness);
    const bool multi = s.multiColour != 0;
    engine_.AdvanceStep(multi ? 192 : 96, s.direction);
    const unsigned step = engine_.State().step;
    auto values = engine_.Values();
    for (size_t c = 0; c < kb::kColumns; ++c) {
        const LightValue value = multi ? MakeValue(kColourWheel[(step + 2 * c) % 192], b)
                                       : MakeValue(SettingColour(s), Scale(kPulseCurve[(step + c) % 96], b));
        for (uint8_t p : kb::kGrid[c]) {
            if (p != kNoPosition) {
                values[p] = value;
            }
        }
    }
}

// Keeps two ripples going from opposite ends. Column 1 is re-seeded at row 0, and column 22 at bit
// 6, once its bits have narrowed to that bit alone.
void KeyboardLighting::BouncingRipple(const LightSetting& s) {
    if (ColumnBits(1) == 0x01) {
        Seed(1, 0);
    }
    if (ColumnBits(22) == 0x40) {
        Seed(22, 6);
    }
    Mark(s);
    Spread();
    DecayAndShowKeyOrder(s);
}

void KeyboardLighting::Sweep(const LightSetting& s) {
    const uint8_t b = Brightness(s.brightness);
    engine_.AdvanceStep(static_cast<uint8_t>(kb::kSweep.size()), s.direction);
    for (uint8_t p : kb::kSweep[engine_.State().step]) {
        if (p != kNoPosition) {
            fx_.intensity[p] = 255;
            fx_.hue[p] = 0;
        }
    }
    auto values = engine_.Values();
    for (size_t p = 0; p < kb::kPositions; ++p) {
        // Intensity falls 5 per frame, from 255 to 0 in 51 frames. A hue climbs 3 per frame and
        // stops at 255, which a hue set to 0 by the sweep reaches after 85 frames.
        fx_.intensity[p] = AddCapped(fx_.intensity[p], fx_.intensity[p] != 0 ? -5 : 0);
        if (fx_.hue[p] != 255) {
            fx_.hue[p] = static_cast<uint8_t>(fx_.hue[p] + 3);
        }
        values[p] = s.multiColour ? MakeValue(kColourWheel[fx_.hue[p]], b)
                                  : MakeValue(SettingColour(s), Scale(fx_.intensity[p], b));
    }
}

void KeyboardLighting::ReactiveRipple(const LightSetting& s) {
    Mark(s);
    Spread();
    DecayAndShowAll(s);
}

// A held key gains 15 intensity per frame up to 255, and a released key loses 5 per frame down to
// 0. Keys in neither state keep their intensity.
void KeyboardLighting::ReactiveFade(const LightSetting& s) {
    for (size_t p = 0; p < kb::kPositions; ++p) {
        if (fx_.keyState[p] == KeyState::Held) {
            fx_.intensity[p] = AddCapped(fx_.intensity[p], 15);
        } else if (fx_.keyState[p] == KeyState::Released) {
            fx_.intensity[p] = AddCapped(fx_.intensity[p], -5);
        }
        ShowAtIntensity(p, s);
    }
}

// Finds the first position whose slotOfPosition entry matches the slot. Entries beyond the 126
// positions are not searched, and an unmatched slot does nothing.
void KeyboardLighting::KeyReaction(uint8_t slot, bool press, std::span<const uint8_t> slotOfPosition) {
    // 255 marks a position without a slot; a report naming slot 255 must not light those.
    if (slot == kNoPosition) {
        return;
    }
    const size_t n = std::min(slotOfPosition.size(), kb::kPositions);
    for (size_t p = 0; p < n; ++p) {
        if (slotOfPosition[p] == slot) {
            KeyReactionAt(static_cast<uint8_t>(p), press);
            return;
        }
    }
}

// Takes the lock and passes the key to the current mode's reaction; modes other than 19, 20 and 21
// ignore keys.
void KeyboardLighting::KeyReactionAt(uint8_t position, bool press) {
    if (position >= kb::kPositions) {
        return;
    }
    std::lock_guard lock(mutex_);
    switch (setting_.mode) {
        case 19:
            if (press) {
                RippleReaction(position);
            }
            break;
        case 20:
            NeighbourReaction(position, press);
            break;
        case 21:
            FadeReaction(position, press);
            break;
        default:
            break;
    }
}

// Seeds a ripple at the key's first grid cell; a position not on the grid starts none.
void KeyboardLighting::RippleReaction(uint8_t position) {
    const kb::Cell cell = kb::GridCells()[position];
    if (cell.column != kNoPosition) {
        Seed(cell.column, cell.row);
    }
}

// Press and release both restart the key at full intensity; ReactiveFade then raises or lowers it
// according to the stored state.
void KeyboardLighting::FadeReaction(uint8_t position, bool press) {
    fx_.keyState[position] = press ? KeyState::Held : KeyState::Released;
    fx_.intensity[position] = 255;
}

// True when the cell itself, or any cell at the 12 neighbour offsets around it, holds a pressed
// key other than `position`. Excluding that position covers the released key wherever it appears
// on the grid.
bool KeyboardLighting::NeighbourPressed(int column, int row, uint8_t position) const {
    auto pressedOther = [&](int c, int r) {
        const uint8_t q = GridAt(c, r);
        return q != kNoPosition && q != position && fx_.pressed[q];
    };
    if (pressedOther(column, row)) {
        return true;
    }
    return std::any_of(kNeighbours.begin(), kNeighbours.end(),
                       [&](const Neighbour& n) { return pressedOther(column + n.dc, row + n.dr); });
}

// A press sets the key to full intensity, adds each neighbour's brighten amount, and marks them
// all held.
void KeyboardLighting::NeighbourReaction(uint8_t position, bool press) {
    const kb::Cell cell = kb::GridCells()[position];
    if (cell.column == kNoPosition) {
        return;
    }
    const int column = cell.column;
    const int row = cell.row;
    if (press) {
        fx_.keyState[position] = KeyState::Held;
        fx_.pressed[position] = true;
        fx_.intensity[position] = 255;
        for (const auto& n : kNeighbours) {
            const uint8_t q = GridAt(column + n.dc, row + n.dr);
            if (q != kNoPosition) {
                fx_.keyState[q] = KeyState::Held;
                fx_.intensity[q] = AddCapped(fx_.intensity[q], n.brighten);
            }
        }
        return;
    }
    // A neighbour is dimmed and released only when no other pressed key reaches its cell. The key
    // itself stays held while another pressed key reaches it, so adjacent held keys keep their
    // shared glow.
    fx_.pressed[position] = false;
    for (const auto& n : kNeighbours) {
        const uint8_t q = GridAt(column + n.dc, row + n.dr);
        if (q != kNoPosition && !NeighbourPressed(column + n.dc, row + n.dr, position)) {
            fx_.keyState[q] = KeyState::Released;
            fx_.intensity[q] = AddCapped(fx_.intensity[q], -n.dim);
        }
    }
    if (!NeighbourPressed(column, row, position)) {
        fx_.keyState[position] = KeyState::Released;
    }
}

// Zone i applies to light i, for the first zoneCount_ lights only, under the keyboard's zone
// rules.
void KeyboardLighting::Overlays(uint64_t nowMs) {
    auto values = engine_.Values();
    for (size_t i = 0; i < zoneCount_; ++i) {
        ApplyZone(zones_[i], zoneStates_[i], values[i], nowMs, ZoneRules::Keyboard);
    }
}

// Clears every stored colour, then copies at most 126, so a shorter list leaves the rest at the
// default. The colours reach the light values at once, with brightness untouched.
void KeyboardLighting::LoadCustomColours(std::span<const CustomLightColour> colours) {
    std::lock_guard lock(mutex_);
    customColours_.fill({});
    std::copy_n(colours.begin(), std::min(colours.size(), customColours_.size()), customColours_.begin());
    auto values = engine_.Values();
    for (size_t p = 0; p < kb::kPositions; ++p) {
        values[p].red = customColours_[p].red;
        values[p].green = customColours_[p].green;
        values[p].blue = customColours_[p].blue;
    }
}

// Every key takes the setting's colour when `lit`, or black otherwise, in both the store and the
// light values.
void KeyboardLighting::FillCustomColours(bool lit) {
    std::lock_guard lock(mutex_);
    const CustomLightColour colour = lit ? CustomLightColour{setting_.red, setting_.green, setting_.blue, 255}
                                         : CustomLightColour{0, 0, 0, 255};
    customColours_.fill(colour);
    for (auto& value : engine_.Values()) {
        value.red = colour.red;
        value.green = colour.green;
        value.blue = colour.blue;
    }
}

// Paints one key only in mode 8 and within the light count; otherwise it returns false and changes
// nothing.
bool KeyboardLighting::PaintKey(size_t position) {
    std::lock_guard lock(mutex_);
    if (setting_.mode != 8 || position >= engine_.LightCount()) {
        return false;
    }
    customColours_[position] = {setting_.red, setting_.green, setting_.blue, 255};
    auto& value = engine_.Values()[position];
    value.red = setting_.red;
    value.green = setting_.green;
    value.blue = setting_.blue;
    return true;
}

std::array<CustomLightColour, kb::kPositions> KeyboardLighting::CustomColours() const {
    std::lock_guard lock(mutex_);
    return customColours_;
}

}  // namespace lighting
