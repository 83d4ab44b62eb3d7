/*
 * Reads each data file shipped in the default data folder through the same profile readers the
 * program uses, and checks the shape of its defaults. It checks counts of stages, keys, lights and
 * presets, the ranges of packed system values, and that key assignments equal a fixed table or the
 * keyboard's factory layout. It also checks that the light-name file gives a mode list per model
 * and that each shoot file decodes into thirty six-event groups. The last test writes its own
 * files into a temporary folder to show how LoadLightNames treats a null model entry and a missing
 * file.
 */
#include <gtest/gtest.h>

#include "device/KeyboardLayout.h"
#include "macro/MacroEvent.h"
#include "platform/Folders.h"
#include "profiles/LightNames.h"
#include "profiles/ProfileData.h"
#include "tests/profile_test_support.h"

namespace {

// Every shipped file is read through the readers the program uses.
std::string Shipped(const std::string& name) {
    // The name is appended with no separator, so DefaultDataFolder must return a folder string
    // that ends in one.
    return folders::DefaultDataFolder() + name;
}

// Any profile type with SetDefaultProfilePath and LoadProfile fits. The result is returned even
// when loading fails, so the later checks still run and report.
template <class T>
T LoadShipped(const std::string& name) {
    T data;
    // The default path and the loaded file are the same shipped file, so current and default
    // values both come from it.
    data.SetDefaultProfilePath(Shipped(name));
    // LoadProfile returns a Json::Value, and a null one counts as a failed read; the file name is
    // streamed into the failure message.
    EXPECT_FALSE(data.LoadProfile(Shipped(name)).isNull()) << name;
    return data;
}

TEST(ProfileShippedData, MouseDefaultsHoldEveryKey) {
    auto mouse = LoadShipped<CMouseProfiledata>("mouse.Json");
    const auto stages = mouse.GetDpiStages();
    ASSERT_EQ(stages.size(), 5u);
    for (const auto& stage : stages) {
        EXPECT_LE(stage.dpiX, 91);
        // The OR of the three channels is zero only when all three are zero, so every stage must
        // carry some colour.
        EXPECT_NE(stage.red | stage.green | stage.blue, 0);
    }
    // The active stage must be a valid index into the five stages.
    EXPECT_LT(mouse.GetActiveDpiStage(), 5);
    // Each system word packs two fields into its halves; the checks below mask the low half or
    // shift down the high half.
    const auto system = mouse.GetMouseSystem();
    EXPECT_NE(system[0] & 0xFFFF, 0);  // double-click time
    EXPECT_LE(system[2] >> 16, 4);     // polling-rate stage
    // These are the ten assignments the shipped mouse file must hold, each as three bytes; the
    // last two rows are all zero.
    const std::array<std::array<uint8_t, 3>, 10> factory = {{{0x10, 1, 0},
                                                             {0x10, 2, 0},
                                                             {0x10, 4, 0},
                                                             {0x10, 0x10, 0},
                                                             {0x10, 8, 0},
                                                             {0x13, 1, 0},
                                                             {0x13, 2, 0},
                                                             {0xA0, 2, 0},
                                                             {0, 0, 0},
                                                             {0, 0, 0}}};
    const auto keys = mouse.GetKeyList();
    ASSERT_EQ(keys.size(), factory.size());
    // Checking both fields shows the shipped file holds no user change: each current assignment
    // equals its default.
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(keys[i].assignment, factory[i]) << i;
        EXPECT_EQ(keys[i].defaultAssignment, factory[i]) << i;
    }
    EXPECT_EQ(mouse.GetLightList().size(), 7u);
    EXPECT_EQ(mouse.GetCorrectInfo().size(), 1u);
    EXPECT_NE(mouse.GetLightInfo().light, 0);
}

TEST(ProfileShippedData, KeyboardDefaultsUseTheFactoryLayout) {
    auto keyboard = LoadShipped<CKeyboardProfiledata>("keyboard.Json");
    const auto keys = keyboard.GetKeyList();
    ASSERT_EQ(keys.size(), kKeyboardPositionCount);
    for (size_t i = 0; i < keys.size(); ++i) {
        const KeyCode code = KeyboardDefaultLayout()[i];
        // Each layout KeyCode is packed into the same three-byte form as an assignment, in the
        // order type, p1, p2.
        EXPECT_EQ(keys[i].defaultAssignment, (std::array<uint8_t, 3>{code.type, code.p1, code.p2})) << i;
        EXPECT_EQ(keys[i].assignment, keys[i].defaultAssignment) << i;
    }
    const auto system = keyboard.GetKeyboardSystem();
    EXPECT_LE(system[0] >> 16, 3);  // repeat delay option
    EXPECT_LE(system[1] >> 16, 3);  // polling rate option
    // Section() gives the raw JSON device section; every colour group there must hold one entry
    // per key position, like the key list.
    const Json::Value& groups = keyboard.Section()["CustomLightMode"]["LightColorInfo"];
    ASSERT_GE(groups.size(), 1u);
    for (int g = 0; g < static_cast<int>(groups.size()); ++g) {
        EXPECT_EQ(groups[g].size(), kKeyboardPositionCount);
    }
    EXPECT_EQ(keyboard.GetLightList().size(), kKeyboardPositionCount);
}

TEST(ProfileShippedData, HeadsetDefaultsHoldTheTwelvePresets) {
    auto headset = LoadShipped<CDe6533Profiledata>("HD.Json");
    const std::vector<std::vector<int32_t>> presets = {
        {7, 11, 2, -3, -1, 4, 9, 12, 9, 5},   {7, 11, 6, -3, -11, -1, 6, 13, 6, 13},
        {10, 4, 0, -3, -4, -3, -2, -1, 0, 0}, {2, 1, -2, -3, -5, -7, 0, 4, 9, 8},
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},       {7, 14, -13, -6, -1, 8, 13, 7, 2, 6},
        {14, 10, 4, 0, -4, -3, -1, 1, 2, 3},  {2, 1, -2, -3, -5, -1, 7, 11, 15, 13},
        {8, 2, -4, -8, 1, 3, 8, 11, 14, 16},  {-3, 4, 10, 0, -11, 3, 9, 13, 6, 0},
        {18, 14, 8, 2, -3, -6, -1, 2, 5, 6},  {2, 1, -2, -4, -8, 4, 12, 16, 18, 15}};
    // GetEqValues takes a preset number from 1 to 12, so the table is indexed with t - 1; the
    // fifth preset is flat (all zeros).
    for (int t = 1; t <= 12; ++t) {
        EXPECT_EQ(headset.GetEqValues(t), presets[static_cast<size_t>(t - 1)]) << t;
    }
    const auto set = headset.GetSystemSetStages();
    // The selected EQ type must lie in the range 1 to 13.
    EXPECT_GE(set[2], 1);  // EqType
    EXPECT_LE(set[2], 13);
    EXPECT_EQ(headset.GetLightList().size(), 13u);
    // The two custom EQ arrays must exist in the shipped headset file; the store's reset test
    // relies on headset profiles keeping them.
    EXPECT_TRUE(headset.Section()["CustomEQNameInfo"].isArray());
    EXPECT_TRUE(headset.Section()["CustomEQHzValueInfo"].isArray());
    // The mouse pad file is read through the base profile class, which is enough to reach its
    // light list.
    auto pad = LoadShipped<CBasicProfiledata>("MousePad.Json");
    EXPECT_EQ(pad.GetLightList().size(), 15u);
}

TEST(ProfileShippedData, LightNamesCoverEveryModelsModes) {
    // These are the mode counts per model index 0 to 3; modeVisible must run in parallel to
    // modeNames.
    const size_t modeCounts[] = {25, 12, 9, 9};
    for (int model = 0; model < 4; ++model) {
        profiles::LightNameLists lists;
        // An empty second path means no custom light file is read.
        profiles::LoadLightNames(Shipped("default_light.json"), "", model, lists);
        EXPECT_EQ(lists.modeNames.size(), modeCounts[model]) << model;
        EXPECT_EQ(lists.modeVisible.size(), modeCounts[model]);
        EXPECT_FALSE(lists.zoneNames.empty());
        for (const auto& name : lists.modeNames) {
            EXPECT_FALSE(name.empty());
        }
    }
}

TEST(ProfileShippedData, ShootFilesHoldThirtyBulletsOfSixEvents) {
    // There are four shoot files, numbered 0 to 3.
    for (int gun = 0; gun < 4; ++gun) {
        const Json::Value file =
            CJsonFile().ReadJsonFile(Shipped("ShootData_" + std::to_string(gun) + ".Shoot"));
        const auto events = macro::EventsFromJson(file["Events"]);
        // 180 events means 30 groups of six.
        ASSERT_EQ(events.size(), 180u) << gun;
        for (size_t b = 0; b < 30; ++b) {
            // e points at the first event of group b, so e[0] to e[5] are that group's six events.
            const auto* e = &events[6 * b];
            EXPECT_EQ(e[0], (macro::MacroEvent{1, 1, true, 10}));
            EXPECT_EQ(e[1], (macro::MacroEvent{1, 1, false, 0}));
            EXPECT_EQ(e[2].type, 4);
            EXPECT_EQ(e[3].type, 5);
            EXPECT_GT(e[3].delay, 0);
            EXPECT_EQ(e[4].button, 0);
            EXPECT_EQ(e[5].button, 0);
            // The last two events of a group carry button 0 and repeat the down flags of the third
            // and fourth events.
            EXPECT_EQ(e[4].down, e[2].down);
            EXPECT_EQ(e[5].down, e[3].down);
        }
    }
}

class ProfileLightNamesTest : public profiletest::TempFolder {};

// The light file has one model; the config has a null entry at index 0 and one custom name at
// index 1.
TEST_F(ProfileLightNamesTest, MissingModelEntriesKeepTheListsAndHiddenModesKeepTheirNumbers) {
    WriteText("light.json",
              R"({"DefaultLightName":[[{"LightName":"a","visible":true},{"LightName":"b","visible":false},
        {"LightName":"c","visible":true}]],"AreaLightName":[[{"LightName":"z"}]]})");
    WriteText("vardo_light.config", R"({"LightInfo":[null,[{"LightName":"mine","Guid":"g"}]]})");
    profiles::LightNameLists lists;
    // The custom list is pre-filled so the test can show that a null config entry leaves it
    // untouched.
    lists.customNames = {"kept"};
    profiles::LoadLightNames(Path("light.json"), Path("vardo_light.config"), 0, lists);
    EXPECT_EQ(lists.modeNames, (std::vector<std::string>{"a", "b", "c"}));
    // The hidden mode "b" keeps its place in both lists, so mode numbers are the same whether or
    // not a mode is visible.
    EXPECT_EQ(lists.modeVisible, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(lists.zoneNames, std::vector<std::string>{"z"});
    EXPECT_EQ(lists.customNames, std::vector<std::string>{"kept"});

    // With the light file missing, the mode lists from the previous call stay; model 1's config
    // entry replaces the custom names.
    profiles::LoadLightNames(Path("missing.json"), Path("vardo_light.config"), 1, lists);
    EXPECT_EQ(lists.modeNames.size(), 3u);
    EXPECT_EQ(lists.customNames, std::vector<std::string>{"mine"});
}

}  // namespace
