// What follows the macro list when a user edits it: the keys that play macros by number, files offered
// for import, and the share of the device's macro memory the list takes.
#include <gmock/gmock.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "macro/MacroEdits.h"
#include "profiles/JsonFile.h"

namespace {

namespace fs = std::filesystem;
using namespace macro;
using Code = std::array<uint8_t, 3>;

// Only the assignment code and the default code vary between test keys; the default is {0x10,
// 0x01, 0x00} unless given, and the two other fields stay 0.
KeyAssignment Key(Code code, Code defaultCode = {0x10, 0x01, 0x00}) {
    return {0, code, 0, defaultCode};
}

TEST(MacroKeys, RemovingAMacroResetsItsKeysAndMovesLaterOnesDown) {
    // Codes starting with 0x70 or 0x71 play the macro whose number is the second byte; the third
    // byte must survive any renumbering unchanged.
    std::vector<KeyAssignment> keys = {
        Key({0x70, 0, 2}),                      // an earlier macro: kept
        Key({0x70, 1, 0}, {0x10, 0x02, 0x00}),  // the removed one: its default
        Key({0x71, 1, 9}),                      // the removed one, counted: its default
        Key({0x70, 2, 3}),                      // a later one: one down, repeat mode kept
        Key({0x71, 4, 7}),                      // counted, later: one down, count kept
        Key({0x20, 1, 0x06}),                   // not a macro: kept, though its p1 is past the index
    };
    // Macro 1 is played by two keys; no key plays macro 3, since the later keys name 2 and 4.
    EXPECT_TRUE(UsesMacro(keys, 1));
    EXPECT_FALSE(UsesMacro(keys, 3));
    // Traced for index 1: keys on macro 1 take their own defaults, {0x70, 2, 3} becomes {0x70, 1,
    // 3} and {0x71, 4, 7} becomes {0x71, 3, 7}. The true result reports that keys changed.
    ASSERT_TRUE(RenumberAfterRemove(keys, 1));
    const std::vector<Code> codes = {keys[0].assignment, keys[1].assignment, keys[2].assignment,
                                     keys[3].assignment, keys[4].assignment, keys[5].assignment};
    EXPECT_THAT(codes, ::testing::ElementsAre(Code{0x70, 0, 2}, Code{0x10, 2, 0}, Code{0x10, 1, 0},
                                              Code{0x70, 1, 3}, Code{0x71, 3, 7}, Code{0x20, 1, 6}));
    std::vector<KeyAssignment> untouched = {Key({0x70, 0, 0})};
    // Nothing plays macro 3 or a later one here, so no key changes and the call reports false.
    EXPECT_FALSE(RenumberAfterRemove(untouched, 3));
}

TEST(MacroKeys, KeysOfMacrosPastTheListTakeTheirDefault) {
    std::vector<KeyAssignment> keys = {
        Key({0x70, 1, 0}),                      // within a list of two: kept
        Key({0x70, 2, 0}, {0x10, 0x02, 0x00}),  // past it: its default
        Key({0x71, 5, 3}),                      // counted, past it: its default
        Key({0x20, 9, 0x06}),                   // not a macro: kept
    };
    // A list of two holds macros 0 and 1, so numbers 2 and 5 point past it and their keys return
    // to their defaults.
    ASSERT_TRUE(ResetKeysPastList(keys, 2));
    const std::vector<Code> codes = {keys[0].assignment, keys[1].assignment, keys[2].assignment,
                                     keys[3].assignment};
    EXPECT_THAT(codes, ::testing::ElementsAre(Code{0x70, 1, 0}, Code{0x10, 2, 0}, Code{0x10, 1, 0},
                                              Code{0x20, 9, 6}));
    // A second call finds nothing left past the list and reports false, so repeating the reset
    // changes nothing.
    EXPECT_FALSE(ResetKeysPastList(keys, 2));
}

class MacroProfilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // One folder per process under the gtest temp dir, cleared first so files from an earlier
        // run are not read as profiles.
        dir_ = fs::path(testing::TempDir()) / ("macro_profiles_" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // A profile whose two sections (two models) each hold the given codes.
    void WriteProfile(const std::string& id, const std::vector<Code>& codes) {
        Json::Value profile(Json::objectValue);
        profile["profilename"] = id;
        profile["profileUUID"] = id;
        // Both Device sections get the same KeyList, so a renumbering has to reach both sections
        // to pass.
        for (int section = 0; section < 2; ++section) {
            for (size_t k = 0; k < codes.size(); ++k) {
                Json::Value key(Json::objectValue);
                // Codes are stored packed into one JSON integer; Codes unpacks them with
                // UnpackAssignment for comparison.
                key["Assignment"] = PackAssignment(codes[k]);
                key["DefaultAssignment"] = PackAssignment({0x10, 0x01, 0x00});
                profile["Device"][section]["KeyList"][static_cast<Json::ArrayIndex>(k)] = key;
            }
        }
        ASSERT_EQ(CJsonFile().WriteJsonFile(profile, (dir_ / (id + ".Json")).string()), 0);
        // list_ keeps every profile written so far, and the whole ProfileList.ini is rewritten
        // each time, so after three calls it names a, b and shown.
        list_["profilelist"].append(Json::Value(Json::objectValue));
        list_["profilelist"][list_["profilelist"].size() - 1]["profilename"] = id;
        list_["profilelist"][list_["profilelist"].size() - 1]["profileUUID"] = id;
        ASSERT_EQ(CJsonFile().WriteJsonFile(list_, (dir_ / "ProfileList.ini").string()), 0);
    }
    // Reads the profile file fresh from disk, so a test sees what the renumbering wrote.
    std::vector<Code> Codes(const std::string& id, int section) const {
        const Json::Value profile = CJsonFile().ReadJsonFile((dir_ / (id + ".Json")).string());
        std::vector<Code> codes;
        for (const Json::Value& key : profile["Device"][section]["KeyList"]) {
            codes.push_back(UnpackAssignment(key["Assignment"].asInt64()));
        }
        return codes;
    }

    fs::path dir_;
    Json::Value list_;
};

// Profile a plays macros 2 and 1, b plays 0 and a counted 2, and the shown profile plays 2 in its
// own file.
TEST_F(MacroProfilesTest, EveryProfileButTheShownOneFollowsTheList) {
    WriteProfile("a", {{0x70, 2, 0}, {0x70, 1, 0}});
    WriteProfile("b", {{0x70, 0, 0}, {0x71, 2, 5}});
    WriteProfile("shown", {{0x70, 2, 0}});
    const std::string folder = dir_.string() + "/";
    // The last argument names a profile that is skipped: with shown skipped, profile a still plays
    // macro 1, while nothing plays macro 3.
    EXPECT_TRUE(ProfilesUseMacro(folder, 1, "shown"));
    EXPECT_FALSE(ProfilesUseMacro(folder, 3, "shown"));
    EXPECT_FALSE(ProfilesUseMacro(folder, 1, "a")) << "only profile a plays macro 1";
    // In a, {0x70, 2, 0} moves down to 1 and {0x70, 1, 0} takes the default {0x10, 1, 0}. In b,
    // the counted {0x71, 2, 5} becomes {0x71, 1, 5} and keeps its third byte.
    ASSERT_TRUE(RenumberProfilesAfterRemove(folder, 1, "shown"));
    for (int section = 0; section < 2; ++section) {
        EXPECT_THAT(Codes("a", section), ::testing::ElementsAre(Code{0x70, 1, 0}, Code{0x10, 1, 0}));
        EXPECT_THAT(Codes("b", section), ::testing::ElementsAre(Code{0x70, 0, 0}, Code{0x71, 1, 5}));
    }
    EXPECT_THAT(Codes("shown", 0), ::testing::ElementsAre(Code{0x70, 2, 0})) << "its owner renumbers it";
}

TEST(MacroImport, OnlyMacroFilesWithinTheLimitsAreTaken) {
    const std::string event = R"({"Type": 10, "Button": 4, "Action": "down", "Delay": "120"})";
    std::string many = R"({"Events": [)";
    // The loop runs kMaxImportEvents + 1 times, one event over the limit.
    for (size_t i = 0; i <= kMaxImportEvents; ++i) {
        many += (i == 0 ? "" : ",") + event;
    }
    many += "]}";
    struct Case {
        std::string text;
        ImportProblem problem;
    };
    // A Guid that climbs out of a folder, an empty list and a numeric delay all parse without a
    // problem. Empty, truncated or array text is not JSON. A lowercase key, or an object in place
    // of the array, has no events. An unknown type, a missing delay, a type given as text, or a
    // bare number in the list is an unknown event.
    const std::vector<Case> cases = {
        {R"({"MacroName": "x", "Guid": "../../etc", "Events": [)" + event + "]}", ImportProblem::kNone},
        {R"({"Events": []})", ImportProblem::kNone},
        {R"({"Events": [{"Type": 4, "Button": 10, "Action": "up", "Delay": 0}]})", ImportProblem::kNone},
        {"", ImportProblem::kNotJson},
        {"{\"Events\": [", ImportProblem::kNotJson},
        {"[1, 2]", ImportProblem::kNotJson},
        {R"({"events": []})", ImportProblem::kNoEvents},
        {R"({"Events": {"Type": 10}})", ImportProblem::kNoEvents},
        {many, ImportProblem::kTooManyEvents},
        {R"({"Events": [{"Type": 7, "Button": 4, "Action": "down", "Delay": "1"}]})",
         ImportProblem::kUnknownEvent},
        {R"({"Events": [{"Type": 10, "Button": 4, "Action": "down"}]})", ImportProblem::kUnknownEvent},
        {R"({"Events": [{"Type": "10", "Button": 4, "Action": "down", "Delay": "1"}]})",
         ImportProblem::kUnknownEvent},
        {R"({"Events": [)" + event + R"(, 5]})", ImportProblem::kUnknownEvent},
        {std::string(1 << 20, ' ') + "{}", ImportProblem::kUnreadable},
    };
    // Text just over 1 MiB is refused as unreadable even though it ends in valid JSON.
    for (const Case& c : cases) {
        const ImportedMacro imported = ParseImport(c.text);
        EXPECT_EQ(imported.problem, c.problem) << c.text.substr(0, 120);
        // Any problem leaves the events empty and comes with a non-empty message for the user.
        if (c.problem != ImportProblem::kNone) {
            EXPECT_TRUE(imported.events.empty());
            EXPECT_FALSE(ImportProblemText(c.problem).empty());
        }
    }
    // The one event comes back as type 10, button 4, pressed, with a 120 ms delay.
    EXPECT_EQ(ParseImport(R"({"Events": [)" + event + "]}").events,
              (std::vector<MacroEvent>{{10, 4, true, 120}}));
    // A file that cannot be opened is reported as unreadable, like oversized text.
    EXPECT_EQ(ReadImportFile("/nonexistent/x.mac").problem, ImportProblem::kUnreadable);
}

TEST(MacroCapacity, TheFirstMacroPastTheEndIsNamed) {
    // 16 + 2 * 3 offsets = 22; records of 4 + 4n: 12, 4, 20 -> ends at 34, 38, 58.
    const std::vector<std::vector<MacroEvent>> entries = {
        std::vector<MacroEvent>(2), {}, std::vector<MacroEvent>(4)};
    struct Case {
        size_t capacity;
        std::optional<size_t> overflowing;
    };
    // overflowing names the first macro whose record ends past the capacity. At 57 and 38 that is
    // macro 2, which ends at 58; macro 1 ends at exactly 38, which fits. At 37 it is macro 1, at
    // 22 macro 0, and at 58 everything fits. bytes stays 58 whatever the capacity.
    for (const Case& c : {Case{58, std::nullopt}, Case{57, 2}, Case{38, 2}, Case{37, 1}, Case{22, 0}}) {
        const MacroUsage usage = MeasureUsage(entries, c.capacity);
        EXPECT_EQ(usage.bytes, 58u);
        EXPECT_EQ(usage.overflowing, c.overflowing) << c.capacity;
    }
    EXPECT_EQ(MeasureUsage({}, 0).bytes, 0u) << "no macros: nothing is written";
}

TEST(MacroRows, PressesWithoutTheirReleaseAreFound) {
    // A press is marked when no release of the same type and button follows it. A release, or a
    // move of type 4 even when flagged down, is never marked.
    const std::vector<MacroEvent> events = {
        {10, 4, true, 0},                          // released by the last event
        {9, 0x01, true, 0},                        // Ctrl: never released
        {1, 0x01, true, 0},                        // left: released next
        {1, 0x01, false, 0}, {1, 0x02, false, 0},  // a release alone holds nothing
        {4, 10, true, 0},                          // a move is no press
        {10, 5, true, 0},                          // another key's release does not count
        {10, 4, false, 0},
    };
    EXPECT_THAT(UnreleasedPresses(events),
                ::testing::ElementsAre(false, true, false, false, false, false, true, false));
}

}  // namespace
