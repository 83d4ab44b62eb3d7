/*
 * Tests the profile data classes for mouse, keyboard, basic and headset profiles. It covers
 * reading a device section from a profile JSON file, filling a missing section from a defaults
 * file, tolerating malformed JSON, and writing setter values back under the file's own key
 * spellings. Loaded sets the profile and defaults paths before LoadProfile, because a load that
 * fills a section from the defaults writes the result back to the profile path. Getters decode
 * packed words and byte arrays from the section, setters encode them, and Save writes only the
 * first device section back. The tests check both the decoded values and the raw Section() JSON.
 */
#include <gtest/gtest.h>

#include "profiles/ProfileData.h"
#include "tests/profile_test_support.h"

namespace {

using profiletest::TempFolder;

class ProfileDataTest : public TempFolder {
  protected:
    // A defaults file with one section and a profile file with only its name and identifier.
    void SetUp() override {
        TempFolder::SetUp();
        // The key assignments 1048832 and 1049088 are 0x100100 and 0x100200. They are 24-bit
        // values whose bytes are read high to low, as the key-list test checks with {0x10, 0x02,
        // 0x00}.
        WriteJson("defaults.Json",
                  Parse(R"({"profilename":"d","profileUUID":"d","Device":[{"LightInfo":{"SelectItem":3,
            "Light":4,"Speed":1,"MultiColor":true,"Red":10,"Green":20,"Blue":30,"Fx":2},
            "KeyList":[{"Assignment":1048832,"DefaultAssignment":1048832},{"Assignment":1049088,"DefaultAssignment":1049088}]}]})"));
        WriteJson("p.Json", Parse(R"({"profilename":"mine","profileUUID":"p"})"));
    }
    template <class T>
    T Loaded(const std::string& file = "p.Json") {
        T data;
        data.SetProfilePath(Path(file));
        data.SetDefaultProfilePath(Path("defaults.Json"));
        data.LoadProfile(Path(file));
        return data;
    }
};

TEST_F(ProfileDataTest, MissingSectionIsFilledFromDefaultsAndWrittenBackKeepingNameAndIdentifier) {
    auto data = Loaded<CMouseProfiledata>();
    EXPECT_EQ(data.GetLightInfo().selectItem, 3);
    const Json::Value file = ReadJson("p.Json");
    EXPECT_EQ(file["profilename"].asString(), "mine");
    EXPECT_EQ(file["profileUUID"].asString(), "p");
    // The whole first device section of the defaults is copied in, while the profile's own name
    // and identifier stay.
    EXPECT_EQ(file["Device"][0], ReadJson("defaults.Json")["Device"][0]);

    // The second load needs no defaults any more.
    std::filesystem::remove(Path("defaults.Json"));
    const std::string before = ReadText("p.Json");
    CMouseProfiledata again;
    again.SetDefaultProfilePath(Path("defaults.Json"));
    EXPECT_EQ(again.LoadProfile(Path("p.Json")), file["Device"][0]);
    // Nothing needed filling, so the load does not rewrite the file.
    EXPECT_EQ(ReadText("p.Json"), before);
}

TEST_F(ProfileDataTest, MalformedFilesReadAsEmptyAndSettersRepairThem) {
    // The cases go from empty text and a non-object, through a Device that is not an array or
    // holds a non-object, to sections of the wrong type, and finally to fields of the wrong type
    // or null. Every case must read as zero or empty values, and the setters must then produce a
    // file that reads back correctly.
    const char* cases[] = {
        "",
        "[1,2,3]",
        R"({"Device":"x"})",
        R"({"Device":[5]})",
        R"({"Device":[{"LightInfo":"x","LightList":{"a":1},"KeyList":"k","DPIStages":[],"SystemStages":7,
            "CorrectInfo":{},"CustomLightMode":[],"SystemSetStages":"s","EQHzValueInfo":{},"CustomEQNameInfo":5}]})",
        R"({"Device":[{"LightInfo":{"SelectItem":"3","Red":null,"MultiColor":"yes"},"LightList":[5,"x",[]],
            "KeyList":[null,{"Assignment":"7"}],"DPIStages":{"StageActive":"1","StageDPIs":[null,3]},
            "SystemStages":{"DoubleClickTime":1.5,"Repeat":[1]},"CorrectInfo":[null,{"CorrectName":7}],
            "CustomEQNameInfo":[{"Name":"\u00ff"},{"Name":"ok"}]}]})",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        WriteText("bad.Json", text);
        std::filesystem::remove(Path("defaults.Json"));  // no fall-back: the malformed section itself is read
        auto mouse = Loaded<CMouseProfiledata>("bad.Json");
        EXPECT_EQ(mouse.GetLightInfo(), LightInfo{});
        for (const auto& entry : mouse.GetLightList()) {
            EXPECT_EQ(entry.red, 0);
        }
        for (const auto& key : mouse.GetKeyList()) {
            EXPECT_EQ(key.assignment, (std::array<uint8_t, 3>{}));
        }
        for (const auto& stage : mouse.GetDpiStages()) {
            EXPECT_EQ(stage, DpiStage{});
        }
        EXPECT_EQ(mouse.GetMouseSystem(), (std::array<int32_t, 3>{}));
        for (const auto& c : mouse.GetCorrectInfo()) {
            EXPECT_EQ(c.name, "");
        }
        auto keyboard = Loaded<CKeyboardProfiledata>("bad.Json");
        EXPECT_EQ(keyboard.GetKeyboardSystem(), (std::array<int32_t, 3>{}));
        EXPECT_EQ(keyboard.GetCustomLightGroup(), 0);
        auto headset = Loaded<CDe6533Profiledata>("bad.Json");
        EXPECT_EQ(headset.GetSystemSetStages(), (std::array<int32_t, 8>{}));
        EXPECT_EQ(headset.GetEqValues(1), std::vector<int32_t>(10, 0));

        // The first light word's lowest byte is SelectItem, so 0x01020304 reads back as SelectItem
        // 4.
        mouse.SetLightInfo(0x01020304, 0x05060701, {});
        mouse.SetKeyList({{0, {0x10, 1, 0}, 0, {}}});
        mouse.SetDpiStages({{1, 0, 6, 6, 1, 2, 3}});
        mouse.SetMouseSystem(1, 2, 3);
        ASSERT_TRUE(mouse.Save());
        auto reread = Loaded<CMouseProfiledata>("bad.Json");
        EXPECT_EQ(reread.GetLightInfo().selectItem, 4);
        EXPECT_EQ(reread.GetKeyList().at(0).assignment, (std::array<uint8_t, 3>{0x10, 1, 0}));
        EXPECT_EQ(reread.GetMouseSystem(), (std::array<int32_t, 3>{1, 2, 3}));
    }
}

TEST_F(ProfileDataTest, LightInfoWordsMapOntoTheEightKeys) {
    auto data = Loaded<CKeyboardProfiledata>();
    // The first word is split into bytes from low to high as SelectItem, Light, Speed and Fx. The
    // second word 0x30201001 splits into MultiColor 1, Red 0x10 = 16, Green 0x20 = 32 and Blue
    // 0x30 = 48.
    data.SetLightInfo(0x04030201u, 0x30201001u, {7, 8, 9});
    const Json::Value& info = data.Section()["LightInfo"];
    EXPECT_EQ(
        info,
        Parse(R"({"SelectItem":1,"Light":2,"Speed":3,"Fx":4,"MultiColor":1,"Red":16,"Green":32,"Blue":48})"));
    const LightInfo read = data.GetLightInfo();
    EXPECT_EQ(read, (LightInfo{1, 2, 3, 4, 1, 16, 32, 48, {}}));  // the extra bytes are never stored
}

TEST_F(ProfileDataTest, LightListNullElementsAreAbsentEntries) {
    WriteJson("l.Json", Parse(R"({"Device":[{"LightList":[{"LEDREGMode":2,"LEDBrightness":3,"LEDSpeed":1,
        "LEDMultiColor":true,"LEDDirection":1,"red":9,"green":8,"blue":7},null]}]})"));
    // A null element still counts as a position, so the list length matches the array, and the
    // null entry reads as a default entry.
    auto data = Loaded<CBasicProfiledata>("l.Json");
    const auto list = data.GetLightList();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], (LightListEntry{2, 3, 1, 1, 1, 9, 8, 7, 1}));
    EXPECT_EQ(list[1], LightListEntry{});
}

TEST_F(ProfileDataTest, SetKeyListWritesAssignmentOnlyAndKeepsTheDefault) {
    auto data = Loaded<CMouseProfiledata>();
    auto keys = data.GetKeyList();
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[1].defaultAssignment, (std::array<uint8_t, 3>{0x10, 0x02, 0x00}));
    keys[1].assignment = {0xA0, 0x02, 0x05};
    keys[1].defaultAssignment = {0xFF, 0xFF, 0xFF};
    // The assignment bytes {0xA0, 0x02, 0x05} pack high to low into 0xA00205. The stored
    // DefaultAssignment stays 0x100200, whatever the passed entry says.
    data.SetKeyList(keys);
    EXPECT_EQ(data.Section()["KeyList"][1]["Assignment"].asInt(), 0xA00205);
    EXPECT_EQ(data.Section()["KeyList"][1]["DefaultAssignment"].asInt(), 0x100200);
}

TEST_F(ProfileDataTest, DpiStagesFromAShorterSectionKeepTheExtraStoredStages) {
    auto data = Loaded<CMouseProfiledata>();
    // Three stages are stored and saved before a file with only one stage is loaded over them.
    data.SetDpiStages({{1, 0, 6, 6, 255, 0, 0}, {1, 1, 14, 20, 0, 255, 0}, {0, 0, 91, 91, 0, 0, 255}});
    data.SetActiveDpiStage(2);
    data.Save();
    WriteJson(
        "short.Json",
        Parse(
            R"({"Device":[{"DPIStages":{"StageActive":0,"StageDPIs":[{"StageActive":1,"StageDPIX":70000}]}}]})"));
    data.LoadProfile(Path("short.Json"));
    const auto stages = data.GetDpiStages();
    ASSERT_EQ(stages.size(), 3u);
    // Stage 0 takes its fields from the short file. StageDPIX 70000 is cut to 16 bits (70000 −
    // 65536 = 4464), and fields the file omits read as 0. The third stage keeps its earlier value,
    // while the short file's StageActive 0 replaces the active stage 2.
    EXPECT_EQ(stages[0], (DpiStage{1, 0, static_cast<uint16_t>(70000), 0, 0, 0, 0}));
    EXPECT_EQ(stages[2], (DpiStage{0, 0, 91, 91, 0, 0, 255}));
    EXPECT_EQ(data.GetActiveDpiStage(), 0);
}

TEST_F(ProfileDataTest, SystemWordsPackTwoHalvesUnderTheFileSpellings) {
    auto mouse = Loaded<CMouseProfiledata>();
    // Each word holds two 16-bit halves, low then high. Word 0 holds DoubleClickTime 500 and
    // MouseSpeed 10, word 1 holds PointerPrecision 1 and ScorllPage 2, and word 2 holds
    // WheelScorlllinse 3, with its high half, 4, going to ReportStages.StageActive.
    mouse.SetMouseSystem(500 | (10 << 16), 1 | (2 << 16), 3 | (4 << 16));
    EXPECT_EQ(
        mouse.Section()["SystemStages"],
        Parse(
            R"({"DoubleClickTime":500,"MouseSpeed":10,"PointerPrecision":1,"ScorllPage":2,"WheelScorlllinse":3})"));
    EXPECT_EQ(mouse.Section()["ReportStages"]["StageActive"].asInt(), 4);
    EXPECT_EQ(mouse.GetMouseSystem(),
              (std::array<int32_t, 3>{500 | (10 << 16), 1 | (2 << 16), 3 | (4 << 16)}));

    auto keyboard = Loaded<CKeyboardProfiledata>();
    keyboard.SetKeyboardSystem(20 | (1 << 16), 0 | (3 << 16), 1 | (0xFFFF << 16));
    EXPECT_EQ(
        keyboard.Section()["SystemStages"],
        Parse(R"({"Repeat":20,"RepeatDelay":1,"Key6Flag":0,"PollingRate":3,"WFlag":1,"WinFlag":65535})"));
    // A high half of 0xFFFF lands in the sign bit, so the third word reads back as 0xFFFF0001 seen
    // as a negative int32. The second word, with a low half of 0, equals 3 << 16.
    EXPECT_EQ(keyboard.GetKeyboardSystem(),
              (std::array<int32_t, 3>{20 | (1 << 16), 3 << 16, static_cast<int32_t>(0xFFFF0001u)}));
}

TEST_F(ProfileDataTest, EqTypesMapToPresetSlotsAndTheCustomTypeTouchesNothing) {
    auto headset = Loaded<CDe6533Profiledata>();
    const struct {
        int type;
        int slot;
    } cases[] = {{0, 1}, {1, 1}, {7, 7}, {12, 12}, {13, -1}, {14, 1}, {20, 1}, {-5, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(CDe6533Profiledata::EqSlot(c.type), c.slot) << c.type;
    }
    const std::vector<int32_t> curve = {1, -2, 3, -4, 5, -6, 7, -8, 9, -10};
    headset.SetEqValues(7, curve);
    EXPECT_EQ(headset.GetEqValues(7), curve);
    // Each slot stores ten points as objects with a "value" key, and the last point, −10, sits at
    // index 9.
    EXPECT_EQ(headset.Section()["EQHzValueInfo"][7][9]["value"].asInt(), -10);
    // A missing curve reads as zeros and is written as zeros.
    EXPECT_EQ(headset.GetEqValues(20), std::vector<int32_t>(10, 0));
    EXPECT_EQ(headset.Section()["EQHzValueInfo"][1].size(), 10u);

    const Json::Value before = headset.Section();
    // For type 13 the slot is −1: setting changes nothing and reading returns an empty curve.
    headset.SetEqValues(13, curve);
    EXPECT_TRUE(headset.GetEqValues(13).empty());
    EXPECT_EQ(headset.Section(), before);

    headset.SetCustomEqValues(2, curve);
    EXPECT_EQ(headset.GetCustomEqValues(2), curve);
    headset.SetCustomEqNames({"Bass", "Stimme"});
    EXPECT_EQ(headset.GetCustomEqNames(), (std::vector<std::string>{"Bass", "Stimme"}));
    // A custom number from a file far out of range neither grows the section nor reads garbage.
    EXPECT_EQ(headset.GetCustomEqValues(1 << 30), std::vector<int32_t>(10, 0));
    // Setting custom index 2 grew the array to 3 entries (indices 0 to 2), and the far-out read
    // did not grow it further.
    EXPECT_EQ(headset.Section()["CustomEQHzValueInfo"].size(), 3u);

    headset.SetSystemSetStages({1, 2, 3, 4, 5, 6, 7, 8});
    // The eight values go to named keys in order, so the fourth lands in CustomEqSeletIndex and
    // the eighth in MicMoniterValue.
    EXPECT_EQ(headset.Section()["SystemSetStages"]["CustomEqSeletIndex"].asInt(), 4);
    EXPECT_EQ(headset.Section()["SystemSetStages"]["MicMoniterValue"].asInt(), 8);
}

TEST_F(ProfileDataTest, CustomLightColoursOfAMissingGroupAreWrittenAsZeros) {
    auto keyboard = Loaded<CKeyboardProfiledata>();
    // Asking for three colours of a group that does not exist returns three default colours and
    // writes three entries into group 1.
    EXPECT_EQ(keyboard.GetCustomLightColors(1, 3), std::vector<lighting::CustomLightColour>(3));
    EXPECT_EQ(keyboard.Section()["CustomLightMode"]["LightColorInfo"][1].size(), 3u);
    keyboard.SetCustomLightColors({{1, 2, 3, 4}}, 1);
    keyboard.SetCustomLightGroup(1);
    EXPECT_EQ(keyboard.GetCustomLightGroup(), 1);
    EXPECT_EQ(keyboard.GetCustomLightColors(1, 1).at(0), (lighting::CustomLightColour{1, 2, 3, 4}));
}

// Each light item names a Guid, and its effect steps are read from "<Guid>.light" beside the light
// configuration.
TEST_F(ProfileDataTest, LightEffectsComeFromTheGuidFileBesideTheLightConfiguration) {
    WriteJson("vardo_light.config",
              Parse(R"({"LightInfo":[[{"LightName":"a","Guid":"fx1"},{"LightName":"b","Guid":"../fx1"},
                       {"LightName":"c","Guid":""}]]})"));
    WriteJson("fx1.light",
              Parse(R"({"LEDEffectList":[{"LEDREGMode":1,"LEDDirection":1,"LEDBrightness":2,"LEDSpeed":3,
        "LEDMultiColor":0,"red":4,"green":5,"blue":6,"Time":1000,"Cyle":3},{"Time":"x"}]})"));
    auto data = Loaded<CBasicProfiledata>();
    data.SetLightConfigPath(Path("vardo_light.config"));
    data.LoadLightConfig(Path("vardo_light.config"));
    const struct {
        uint32_t item;
        size_t steps;
    } cases[] = {{0, 2}, {1, 0}, {2, 0}, {3, 0}, {200, 0}};
    for (const auto& c : cases) {
        data.SetLightInfo(c.item, 0, {});
        EXPECT_EQ(data.GetLightEffects().size(), c.steps) << c.item;
    }
    data.SetLightInfo(0, 0, {});
    const auto steps = data.GetLightEffects();
    // The struct order differs from the file: mode, brightness, speed, direction and multi-colour,
    // then the colour, Time and Cyle.
    EXPECT_EQ(steps[0], (LedEffect{1, 2, 3, 1, 0, 4, 5, 6, 1000, 3}));
    // A step whose fields are malformed still counts but reads as all zeros.
    EXPECT_EQ(steps[1], LedEffect{});
}

TEST_F(ProfileDataTest, SaveReplacesOnlyItsOwnSectionAndAFailedWriteIsReported) {
    WriteJson("two.Json", Parse(R"({"profilename":"n","Device":[{"LightInfo":{"Red":1}},{"keep":true}]})"));
    auto data = Loaded<CMouseProfiledata>("two.Json");
    // Red is the second byte of the second light word, so 0xFF00 gives Red 255.
    data.SetLightInfo(0, 0xFF00, {});
    ASSERT_TRUE(data.Save());
    const Json::Value file = ReadJson("two.Json");
    EXPECT_EQ(file["Device"][0]["LightInfo"]["Red"].asInt(), 255);
    EXPECT_TRUE(file["Device"][1]["keep"].asBool());
    EXPECT_EQ(file["profilename"].asString(), "n");

    // A change made by someone else between two saves (a rename in the store) survives the next save,
    // even one of the same length made at once.
    for (const char* name : {"N", "renamed"}) {
        Json::Value changed = ReadJson("two.Json");
        changed["profilename"] = name;
        WriteJson("two.Json", changed);
        data.SetLightInfo(0, 0x0100, {});
        ASSERT_TRUE(data.Save());
        EXPECT_EQ(ReadJson("two.Json")["profilename"].asString(), name);
        EXPECT_EQ(ReadJson("two.Json")["Device"][0]["LightInfo"]["Red"].asInt(), 1);
    }

    data.SetProfilePath(Path("no/such/folder/x.Json"));
    // Save does not create missing folders, and reports the failed write by returning false.
    EXPECT_FALSE(data.Save());
}

}  // namespace
