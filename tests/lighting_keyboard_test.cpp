#include <gtest/gtest.h>
#include <json/value.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "device/lighting/CustomLightColors.h"
#include "device/lighting/KeyboardGrids.h"
#include "device/lighting/KeyboardLighting.h"
#include "device/lighting/LightRandom.h"
#include "device/lighting/LightTables.h"

namespace {

using namespace lighting;
using kb::kNoPosition;

LightSetting Mode(uint8_t mode, uint8_t multi = 0, uint8_t direction = 1) {
    return {mode, 4, 4, direction, multi, 0x20, 0x40, 0x60};
}

LightValue At(Rgb c, uint8_t brightness) {
    return {c.red, c.green, c.blue, brightness};
}
const Rgb kColour{0x20, 0x40, 0x60};

class Keyboard : public ::testing::Test {
  protected:
    void Start(const LightSetting& s) { keyboard.StartMode(s); }
    void Frames(int n, uint64_t t = 0) {
        for (int i = 0; i < n; ++i) {
            keyboard.ComputeFrame(t);
        }
    }
    uint8_t Intensity(size_t p) const { return keyboard.EffectState().intensity[p]; }
    uint8_t Lit(size_t p) const { return keyboard.Value(p).brightness; }

    KeyboardLighting keyboard;
};

TEST(KeyboardGrids, TheTablesHoldEachPositionWhereTheLayoutHasIt) {
    std::multiset<int> onGrid;
    for (const auto& column : kb::kGrid) {
        for (uint8_t p : column) {
            if (p != kNoPosition) {
                onGrid.insert(p);
            }
        }
    }
    std::set<int> missing;
    for (int p = 0; p < 126; ++p) {
        EXPECT_LE(onGrid.count(p), 1u) << p;
        if (onGrid.count(p) == 0) {
            missing.insert(p);
        }
    }
    EXPECT_EQ(missing, (std::set<int>{16, 17, 18, 19, 20, 62, 79, 80, 81, 82, 83, 100, 101, 102, 103, 104}));
    EXPECT_EQ(kb::kGrid[11], (kb::Column{8, 31, 52, 73, 94, 125}));
    EXPECT_EQ(kb::kGrid7[20], (kb::Column7{125, 18, 39, 60, 77, 98, 116}));

    // The key order is the grid without the five macro keys, each once; the rings split it exactly.
    std::multiset<int> order(kb::kKeyOrder.begin(), kb::kKeyOrder.end());
    std::multiset<int> expected = onGrid;
    for (int m = 120; m <= 124; ++m) {
        expected.erase(m);
    }
    EXPECT_EQ(order, expected);
    std::multiset<int> rings;
    for (const auto& ring : kb::kRings) {
        for (uint8_t p : ring) {
            if (p != kNoPosition) {
                rings.insert(p);
            }
        }
    }
    EXPECT_EQ(rings, order);
    EXPECT_EQ(kb::kRings[0][0], 51);

    EXPECT_EQ(kb::kRunningOrder[0], 0);
    EXPECT_EQ(kb::kRunningOrder[66], kNoPosition);
    EXPECT_EQ(kb::kRunningOrder[80], kNoPosition);
    EXPECT_EQ(kb::kRunningOrder[109], 105);
    for (size_t i = 110; i <= 125; ++i) {
        EXPECT_EQ(kb::kRunningOrder[i], kNoPosition) << i;
    }
    EXPECT_EQ(kb::kRunningOrder[126], 0);

    EXPECT_EQ(kb::kSweep[25][0], 119);
    EXPECT_EQ(kb::kSweep[51][8], 120);
    EXPECT_EQ(kb::kOpening[16][5], 71);
    EXPECT_EQ(kb::kOpeningPairs[15], (std::array<uint8_t, 2>{72, 53}));
    EXPECT_EQ(kb::kColumnPhases[6 * 13], 192);
    EXPECT_EQ(kb::kColumnPhases[138], 0);
    EXPECT_EQ(kb::GridCells()[125].column, 11);
    EXPECT_EQ(kb::GridCells()[125].row, 5);
}

TEST_F(Keyboard, StartHuesAndHueCycle) {
    Start(Mode(4));
    const auto hue = keyboard.EffectState().hue;
    for (size_t p = 0; p < 126; ++p) {
        EXPECT_EQ(hue[p], p == 63 ? 192 : 33 * (p + 1) % 192) << p;
    }
    Frames(1);
    EXPECT_EQ(keyboard.Value(0), At(kColourWheel[34], 255));
    EXPECT_EQ(keyboard.Value(63), At(kColourWheel[0], 255));  // 192 returns to 0
    EXPECT_EQ(keyboard.Value(5), At(kColourWheel[7], 255));
}

TEST_F(Keyboard, ColumnRowAndFineWaves) {
    struct Probe {
        uint8_t mode, multi, startStep;
        size_t position;
        LightValue value;
    };
    const Probe probes[] = {
        // Column wave: column c at (step + 1 + 7c); position 41 is in column 22.
        {0, 1, 0, 120, At(kColourWheel[2], 255)},
        {0, 1, 0, 41, At(kColourWheel[156], 255)},
        {0, 1, 149, 41, At(kColourWheel[(150 + 1 + 154) % 192], 255)},
        {0, 0, 0, 21, At(kColour, Scale(kShortBreathingCurve[9], 255))},
        // Row wave: row 5 (position 124 and the bottom row) at (step + 1 + 35).
        {10, 1, 0, 124, At(kColourWheel[37], 255)},
        {10, 0, 0, 0, At(kColour, Scale(kShortBreathingCurve[2], 255))},
        // Fine column wave: (step + 2c) with multi-colour, the pulse curve at (step + c) without.
        {14, 1, 0, 41, At(kColourWheel[45], 255)},
        {14, 0, 0, 1, At(kColour, Scale(kPulseCurve[4], 255))},
        // Ring wave: ring i at (step + 7(i + 1)), multi-colour or not.
        {13, 0, 0, 51, At(kColourWheel[8], 255)},
        {13, 0, 190, 41, At(kColourWheel[(191 + 84) % 192], 255)},
    };
    for (const auto& p : probes) {
        KeyboardLighting k;
        k.StartMode(Mode(p.mode, p.multi));  // the start-up clears the step; frames move it on by one
        for (int i = 0; i < p.startStep; ++i) {
            k.ComputeFrame(0);
        }
        k.ComputeFrame(0);
        EXPECT_EQ(k.Value(p.position), p.value) << int(p.mode) << " multi " << int(p.multi) << " step "
                                                << int(p.startStep) << " position " << p.position;
    }
}

TEST_F(Keyboard, OrderWaveTouchesOnlyTheKeyOrder) {
    keyboard.LoadCustomColours(std::vector<CustomLightColour>(126, {1, 2, 3, 0}));
    Start(Mode(7, 1));
    Frames(1);
    EXPECT_EQ(keyboard.Value(15), At(kColourWheel[1], 255));  // the first in the order takes the step
    EXPECT_EQ(keyboard.Value(14), At(kColourWheel[6], 255));
    EXPECT_EQ(keyboard.Value(77), At(kColourWheel[(1 + 5 * 104) % 192], 255));
    EXPECT_EQ(keyboard.Value(120), (LightValue{1, 2, 3, 0}));  // a macro key is not in the order
    Start(Mode(7));
    Frames(1);
    EXPECT_EQ(keyboard.Value(14), At(kColour, Scale(kShortBreathingCurve[6], 255)));
}

TEST_F(Keyboard, CentreRippleFirstMarksOnTheThirdFrame) {
    Start(Mode(5));
    for (int frame = 1; frame <= 2; ++frame) {
        Frames(1);
        for (size_t p = 0; p < 126; ++p) {
            ASSERT_EQ(Lit(p), 0) << "frame " << frame << " position " << p;
        }
    }
    Frames(1);
    EXPECT_EQ(Intensity(109), 215);  // column 9, row 5, lit and faded once
    EXPECT_EQ(keyboard.Value(109), At(kColour, Scale(215, 255)));
}

TEST_F(Keyboard, SpreadMovesEachMaskOneCellAFrame) {
    Start(Mode(19));
    keyboard.KeyReactionAt(71, true);  // column 9, row 3
    auto masks = keyboard.EffectState().masks;
    for (const auto& mask : masks) {
        EXPECT_EQ(mask[9], 0x08);
    }
    Frames(1);  // mark, then spread
    EXPECT_EQ(Intensity(71), 215);
    masks = keyboard.EffectState().masks;
    struct Cell {
        RippleMask mask;
        size_t column;
        uint8_t bits;
    };
    const Cell cells[] = {
        {kUpLeft, 8, 0x08},     {kUpLeft, 9, 0x04},    {kUpLeft, 10, 0x00},   {kUpRight, 10, 0x08},
        {kUpRight, 9, 0x04},    {kUpRight, 8, 0x00},   {kDownLeft, 8, 0x08},  {kDownLeft, 9, 0x10},
        {kDownRight, 10, 0x08}, {kDownRight, 9, 0x10}, {kDownRight, 8, 0x00},
    };
    for (const auto& c : cells) {
        EXPECT_EQ(masks[c.mask][c.column], c.bits) << c.mask << " column " << c.column;
    }

    // At the edges bits leave the masks: column 0 going left, row 7 going down.
    KeyboardLighting edge;
    edge.StartMode(Mode(19));
    edge.KeyReactionAt(124, true);  // column 0, row 5
    for (int i = 0; i < 3; ++i) {
        edge.ComputeFrame(0);
    }
    const auto em = edge.EffectState().masks;
    EXPECT_EQ(em[kDownLeft][0], 0x00);  // bit 5 went to 6, 7, then out
    EXPECT_EQ(em[kUpLeft][0], 0x04);
    EXPECT_EQ(em[kDownRight][3], 0x20);
}

TEST_F(Keyboard, BouncingRippleStartsAtColumnOne) {
    Start(Mode(15));
    Frames(1);
    const auto m = keyboard.EffectState().masks;
    EXPECT_EQ(m[kUpLeft][0], 0x01);
    EXPECT_EQ(m[kUpLeft][1], 0x00);
    EXPECT_EQ(m[kDownLeft][1], 0x02);
    EXPECT_EQ(m[kUpRight][2], 0x01);
    EXPECT_EQ(m[kDownRight][1], 0x02);
    EXPECT_EQ(m[kDownRight][2], 0x01);
    Frames(1);
    EXPECT_EQ(Intensity(0), 215);  // column 2, row 0 reached
}

TEST_F(Keyboard, OpeningShowRunsItsPhases) {
    Start(Mode(6));
    Frames(1);
    EXPECT_EQ(Intensity(0), 215);
    EXPECT_EQ(Intensity(118), 215);
    Frames(19);
    EXPECT_EQ(keyboard.EffectState().phase, 1);
    Frames(1);  // pair 0: 30 and 94
    EXPECT_EQ(Intensity(30), 215);
    EXPECT_EQ(Intensity(94), 215);
    int frames = 21;
    while (keyboard.EffectState().phase != 3 && frames < 200) {
        Frames(1);
        ++frames;
    }
    ASSERT_EQ(keyboard.EffectState().phase, 3);
    // The key-press ripple at position 52 (column 11, row 2) was seeded.
    EXPECT_EQ(keyboard.EffectState().masks[kUpLeft][11], 0x04);
    while (keyboard.EffectState().phase != 0 && frames < 400) {
        Frames(1);
        ++frames;
    }
    EXPECT_EQ(keyboard.EffectState().phase, 0);
    EXPECT_EQ(keyboard.EngineStateCopy().step, 0);
}

TEST_F(Keyboard, SparkleDrawsSixKeysFromTheFirst104OfTheOrder) {
    keyboard.SeedRandom(42);
    Start(Mode(9, 1));
    Frames(1);
    LightRandom random(42);
    std::map<int, uint8_t> lit;  // a key drawn twice keeps its second hue
    for (int i = 0; i < 6; ++i) {
        const uint8_t p = kb::kKeyOrder[random.Next() % 104];
        lit[p] = static_cast<uint8_t>(random.Next() % 192);
    }
    for (const auto& [p, hue] : lit) {
        EXPECT_EQ(keyboard.EffectState().hue[p], hue) << p;
        EXPECT_EQ(keyboard.Value(p), At(kColourWheel[hue], Scale(215, 255))) << p;
    }
    for (size_t p = 0; p < 126; ++p) {
        EXPECT_EQ(Intensity(p), lit.count(static_cast<int>(p)) ? 215 : 0) << p;
    }
}

TEST_F(Keyboard, BreathingStartUpsPlaceThePhases) {
    Start(Mode(11));
    auto fx = keyboard.EffectState();
    EXPECT_EQ(fx.intensity[0], kb::kColumnPhases[6 * 2 + 1]);
    EXPECT_EQ(fx.hue[0], 14);
    EXPECT_EQ(fx.intensity[105], 72);  // row 6 of column 0 reads column 1's first entry
    EXPECT_EQ(fx.intensity[109], 60);  // held twice: the later cell (column 10) wins
    EXPECT_EQ(fx.hue[109], 70);
    Frames(1);
    EXPECT_EQ(keyboard.Value(105), At(kColour, Scale(kPulseCurve[74], 255)));

    Start(Mode(16, 1));
    fx = keyboard.EffectState();
    EXPECT_EQ(fx.phase2[105], 140);  // 192 less 35 five times, plus 158 once
    EXPECT_EQ(fx.phase2[21], 79);
    EXPECT_EQ(fx.phase2[84], 167);
    EXPECT_EQ(fx.hue[84], 7);
    Frames(1);
    EXPECT_EQ(keyboard.Value(84), At(kColourWheel[7], Scale(kPulseCurve[168], 255)));
}

TEST_F(Keyboard, RunningLightCycle) {
    Start(Mode(12));
    for (int frame = 0; frame <= 127; ++frame) {
        Frames(1);
        if (frame == 109) {
            EXPECT_EQ(Intensity(105), 214);  // the last entry with a position, lit at 254
        }
        if (frame >= 110 && frame <= 126) {
            EXPECT_LT(Intensity(0), 214) << frame;  // nothing new: entries without position, then the wrap
        }
    }
    EXPECT_EQ(Intensity(0), 214);  // frame 127 starts again at entry 0

    Start(Mode(12, 0, 0));
    Frames(1);  // step 0 becomes 126, nothing lit
    EXPECT_EQ(Intensity(0), 0);
    Frames(1);  // entry 126 is position 0
    EXPECT_EQ(Intensity(0), 214);
    EXPECT_EQ(keyboard.EngineStateCopy().step, 125);
}

TEST_F(Keyboard, SweepFadesIn51FramesWhileTheHueClimbs) {
    Start(Mode(18));
    for (int frame = 1; frame <= 51; ++frame) {
        Frames(1);  // row 1 holds position 0 on the first frame only
        EXPECT_EQ(Intensity(0), 255 - 5 * frame) << frame;
        EXPECT_EQ(keyboard.EffectState().hue[0], 3 * frame) << frame;
        EXPECT_EQ(keyboard.Value(0), At(kColour, Scale(static_cast<uint8_t>(255 - 5 * frame), 255)));
    }
    Start(Mode(18, 1));
    Frames(2);
    EXPECT_EQ(keyboard.Value(0), At(kColourWheel[6], 255));  // not scaled by the intensity
}

TEST_F(Keyboard, KeyReactionsOfTheFadeModes) {
    std::array<uint8_t, 126> slots;
    slots.fill(kNoPosition);
    slots[50] = 7;
    slots[60] = 7;  // the first position with the slot wins
    Start(Mode(21));
    keyboard.KeyReaction(kNoPosition, true, slots);  // "no slot" never matches the unmapped positions
    EXPECT_EQ(Intensity(0), 0);
    keyboard.KeyReaction(7, true, slots);
    EXPECT_EQ(Intensity(50), 255);
    EXPECT_EQ(Intensity(60), 0);
    Frames(1);
    EXPECT_EQ(Intensity(50), 255);
    keyboard.KeyReaction(7, false, slots);
    EXPECT_EQ(Intensity(50), 255);
    Frames(2);
    EXPECT_EQ(Intensity(50), 245);
    EXPECT_EQ(keyboard.Value(50), At(kColour, Scale(245, 255)));

    // Other modes ignore keys; mode 19 reacts to presses only.
    Start(Mode(3));
    keyboard.KeyReactionAt(50, true);
    EXPECT_EQ(Intensity(50), 0);
    Start(Mode(19));
    keyboard.KeyReactionAt(50, false);
    EXPECT_EQ(keyboard.EffectState().masks[kUpLeft][9], 0);
}

TEST_F(Keyboard, NeighbourFadeOfMode20) {
    Start(Mode(20));
    keyboard.KeyReactionAt(72, true);  // column 10, row 3
    auto fx = keyboard.EffectState();
    struct Near {
        uint8_t position;
        uint8_t intensity;
    };
    const Near pressed[] = {{72, 255}, {51, 150}, {93, 150}, {71, 150}, {73, 150}, {30, 90}, {50, 90},
                            {52, 90},  {92, 90},  {94, 90},  {70, 60},  {74, 60},  {110, 0}, {49, 0}};
    for (const auto& n : pressed) {
        EXPECT_EQ(fx.intensity[n.position], n.intensity) << int(n.position);
        EXPECT_EQ(fx.keyState[n.position], n.intensity ? KeyState::Held : KeyState::None) << int(n.position);
    }

    keyboard.KeyReactionAt(73, true);  // the right neighbour, column 11
    keyboard.KeyReactionAt(72, false);
    fx = keyboard.EffectState();
    EXPECT_EQ(fx.keyState[72], KeyState::Held);      // 73 is still pressed next to it
    EXPECT_EQ(fx.keyState[74], KeyState::Held);      // near 73
    EXPECT_EQ(fx.keyState[70], KeyState::Released);  // two left of 72, three from 73
    EXPECT_EQ(fx.intensity[70], 0);
    EXPECT_EQ(fx.intensity[73], 255);

    // At column 0 nothing lies to the left.
    KeyboardLighting edge;
    edge.StartMode(Mode(20));
    edge.KeyReactionAt(122, true);  // column 0, row 3
    const auto e = edge.EffectState();
    EXPECT_EQ(e.intensity[63], 150);  // right
    EXPECT_EQ(e.intensity[64], 60);   // two right
    EXPECT_EQ(std::count_if(e.intensity.begin(), e.intensity.end(), [](uint8_t v) { return v != 0; }), 9);
}

TEST_F(Keyboard, ZoneOverlaysAndTheirRules) {
    std::vector<ZoneSetting> zones(126);
    zones[0] = {1, 2, 0, 0, 0, 5, 6, 7, 0};  // static, entry absent: still plays on the keyboard
    zones[1] = {0, 4, 4, 0, 0, 5, 6, 7, 0};  // breathing, absent: does not
    zones[2] = {3, 4, 4, 0, 0, 0, 0, 0, 1};  // colour cycle
    zones[3] = {4, 0, 0, 0, 0, 0, 0, 0, 0};  // off
    keyboard.ApplyLightSettings(Mode(3), {}, zones);
    Frames(1);
    for (int pass = 1; pass <= 7; ++pass) {
        keyboard.ApplyZoneOverlays(static_cast<uint64_t>(pass));
    }
    EXPECT_EQ(keyboard.Value(0), (LightValue{5, 6, 7, 135}));
    EXPECT_EQ(keyboard.Value(1), At(kColour, 255));
    EXPECT_EQ(keyboard.Value(2), At(kColourWheel[1], 255));
    EXPECT_EQ(keyboard.Value(3), LightValue{});
    EXPECT_EQ(keyboard.ZoneStateOf(2).hue, 1);
    // A new list starts its zones afresh.
    keyboard.ApplyLightSettings(Mode(3), {}, zones);
    EXPECT_EQ(keyboard.ZoneStateOf(2).hue, 0);
}

TEST_F(Keyboard, ModeChangesRunTheStartUpOnlyWhenTheModeChanges) {
    Start(Mode(19));
    keyboard.KeyReactionAt(71, true);
    keyboard.SetLightSetting(Mode(19, 1));  // same mode: state kept
    EXPECT_EQ(keyboard.EffectState().masks[kUpLeft][9], 0x08);
    keyboard.SetLightSetting(Mode(5));  // new mode: cleared, then seeded
    EXPECT_EQ(keyboard.EffectState().masks[kUpLeft][9], 0x40);
    keyboard.ApplyLightSettings(Mode(15), {}, {});
    EXPECT_EQ(keyboard.EffectState().masks[kUpLeft][9], 0x00);
    EXPECT_EQ(keyboard.EffectState().masks[kUpLeft][1], 0x01);
}

TEST_F(Keyboard, CustomColoursOfMode8OverTheProfileSection) {
    Json::Value section(Json::objectValue);
    section["CustomLightMode"]["CustomLightModeGroupIndex"] = 1;
    Json::Value& group1 = section["CustomLightMode"]["LightColorInfo"][1];
    group1[0]["Red"] = 10;
    group1[0]["Green"] = 20;
    group1[0]["Blue"] = 30;
    group1[0]["Alpha"] = 40;
    group1[1] = Json::Value();  // a null entry
    group1[2]["Red"] = "oops";  // a mistyped member
    group1[2]["Green"] = 300;   // truncated to a byte

    EXPECT_EQ(GetCustomLightGroup(section), 1);
    LoadCustomColours(section, keyboard);
    EXPECT_EQ(keyboard.Value(0), (LightValue{10, 20, 30, 0}));
    EXPECT_EQ(keyboard.Value(2), (LightValue{0, 44, 0, 0}));
    // Missing entries were written as zeros, up to the light count.
    EXPECT_EQ(section["CustomLightMode"]["LightColorInfo"][1].size(), 126u);
    EXPECT_EQ(section["CustomLightMode"]["LightColorInfo"][1][1]["Alpha"].asInt(), 0);

    Start(Mode(8));  // the start-up takes the loaded colours, the frame the brightness
    Frames(1);
    EXPECT_EQ(keyboard.Value(0), (LightValue{10, 20, 30, 255}));
    EXPECT_TRUE(keyboard.PaintKey(5));
    EXPECT_FALSE(keyboard.PaintKey(126));
    StoreCustomColours(section, 1, keyboard);
    EXPECT_EQ(section["CustomLightMode"]["LightColorInfo"][1][5]["Red"].asInt(), 0x20);
    EXPECT_EQ(section["CustomLightMode"]["LightColorInfo"][1][5]["Alpha"].asInt(), 255);
    EXPECT_EQ(section["CustomLightMode"]["LightColorInfo"][1][0]["Red"].asInt(), 10);

    keyboard.FillCustomColours(false);
    SelectCustomSet(section, 2, keyboard);  // a group never stored reads as zeros and is written
    EXPECT_EQ(GetCustomLightGroup(section), 2);
    EXPECT_EQ(section["CustomLightMode"]["LightColorInfo"][2].size(), 126u);
    keyboard.FillCustomColours(true);
    StoreCustomColours(section, 2, keyboard);
    EXPECT_EQ(GetCustomLightColors(section, 2, 3)[2], (CustomLightColour{0x20, 0x40, 0x60, 255}));

    Start(Mode(3));
    EXPECT_FALSE(keyboard.PaintKey(5));  // painting is for mode 8 only

    // Untrusted numbers and shapes: nothing grows without bound, nothing throws.
    Json::Value odd(Json::objectValue);
    odd["CustomLightMode"] = "not an object";
    EXPECT_EQ(GetCustomLightGroup(odd), 0);
    EXPECT_EQ(GetCustomLightColors(odd, 1000000, 3).size(), 3u);
    EXPECT_EQ(GetCustomLightColors(odd, -1, 3).size(), 3u);
    EXPECT_FALSE(odd["CustomLightMode"].isObject());
    EXPECT_EQ(GetCustomLightColors(odd, 0, 2).size(), 2u);
    EXPECT_TRUE(odd["CustomLightMode"]["LightColorInfo"][0].isArray());
    Json::Value null;
    EXPECT_EQ(GetCustomLightColors(null, 0, 4), std::vector<CustomLightColour>(4));
    EXPECT_TRUE(null.isNull());
}

}  // namespace
