/*
 * Runs ProfileStore against a temporary folder whose user subfolder holds ProfileList.ini, a JSON
 * object with a profilelist array of entries (name, identifier, link fields) and a profileselect
 * index, plus one <identifier>.Json file per entry. A separate default file supplies the content
 * for new and reset profiles; its Red value 1 tells it apart from the list's own files, which hold
 * 7. Each test writes files, builds a store, calls LoadProfileList before any other operation, and
 * then reads the files back from disk. This way every check sees what the store wrote, not only
 * its memory.
 */
#include <gtest/gtest.h>

#include "profiles/ProfileStore.h"
#include "tests/profile_test_support.h"

namespace {

using profiles::ProfileKind;
using profiles::ProfileStore;
using profiletest::TempFolder;

class ProfileStoreTest : public TempFolder {
  protected:
    void SetUp() override {
        TempFolder::SetUp();
        // The store writes into Folder() + "user/", so the subfolder must exist for tests that
        // write a list first.
        std::filesystem::create_directories(dir_ / "user");
        // The default profile has empty custom EQ arrays, so a reset can show whether a profile's
        // own arrays survive.
        WriteJson("default.Json",
                  Parse(R"({"profilename":"x","profileUUID":"x","Device":[{"LightInfo":{"Red":1},
            "CustomEQNameInfo":[],"CustomEQHzValueInfo":[]}]})"));
    }
    ProfileStore Store(ProfileKind kind = ProfileKind::Mouse) {
        // The store takes its kind, the user folder with a trailing separator, and the default
        // profile path.
        return ProfileStore(kind, Folder() + "user/", Path("default.Json"));
    }
    // A list file with these names (identifiers id0, id1, ...) and their profile files.
    void WriteList(const std::vector<std::string>& names, int selected = 0) {
        Json::Value list(Json::objectValue);
        for (size_t i = 0; i < names.size(); ++i) {
            const std::string id = "id" + std::to_string(i);
            // Each entry starts with the link fields set to 0 and "" (field names as the store
            // reads them), then gets its name and identifier.
            list["profilelist"][static_cast<Json::ArrayIndex>(i)] =
                Parse(R"({"profileislink":0,"profilelinkmame":""})");
            list["profilelist"][static_cast<Json::ArrayIndex>(i)]["profilename"] = names[i];
            list["profilelist"][static_cast<Json::ArrayIndex>(i)]["profileUUID"] = id;
            Json::Value file = Parse(R"({"Device":[{"LightInfo":{"Red":7}}]})");
            file["profilename"] = names[i];
            file["profileUUID"] = id;
            WriteJson("user/" + id + ".Json", file);
        }
        // The selection is written as given, even out of range, so tests can see how the store
        // handles it.
        list["profileselect"] = selected;
        WriteJson("user/ProfileList.ini", list);
    }
    // The list is re-read from disk on every call, so each check sees the store's last write.
    Json::Value List() const { return ReadJson("user/ProfileList.ini"); }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        const Json::Value list = List();
        for (const auto& e : list["profilelist"]) {
            names.push_back(e["profilename"].asString());
        }
        return names;
    }
    // The profile file is found through the identifier in the list at that index, not through the
    // order of files on disk.
    Json::Value ProfileFile(int index) const {
        return ReadJson("user/" + List()["profilelist"][index]["profileUUID"].asString() + ".Json");
    }
};

TEST_F(ProfileStoreTest, AFreshOrBrokenListBecomesOneProfileFromTheDefaults) {
    for (const char* existing :
         {"", "not json", "[]", R"({"profilelist":[]})", R"({"profilelist":{"a":1}})"}) {
        SCOPED_TRACE(existing);
        std::filesystem::remove_all(dir_ / "user");
        // Only the empty case leaves the user folder absent; every other case writes its text as
        // the list file.
        if (*existing) {
            std::filesystem::create_directories(dir_ / "user");
            WriteText("user/ProfileList.ini", existing);
        }
        auto store = Store();
        store.LoadProfileList();
        const Json::Value list = List();
        ASSERT_EQ(list["profilelist"].size(), 1u);
        const Json::Value& entry = list["profilelist"][0];
        EXPECT_EQ(entry["profilename"].asString(), "profile1");
        EXPECT_EQ(entry["profileislink"], Json::Value(0));
        EXPECT_EQ(entry["profilelinkmame"], Json::Value(""));
        EXPECT_EQ(list["profileselect"], Json::Value(0));
        EXPECT_EQ(store.GetCurrentProfileId(), entry["profileUUID"].asString());
        const Json::Value file = ProfileFile(0);
        EXPECT_EQ(file["profileUUID"], entry["profileUUID"]);
        EXPECT_EQ(file["profilename"].asString(), "profile1");
        // Red 1 shows the new profile's content was copied from the default file.
        EXPECT_EQ(file["Device"][0]["LightInfo"]["Red"].asInt(), 1);
    }
}

TEST_F(ProfileStoreTest, AddTakesTheFirstFreeNumberAndStopsAtFifty) {
    // "Profile3" counts as taken despite its capital letter, so with 1, 2 and 3 in use the new
    // name is profile4.
    WriteList({"profile1", "Profile3", "profile2"});
    auto store = Store();
    store.LoadProfileList();
    ASSERT_TRUE(store.AddProfile());
    EXPECT_EQ(Names().back(), "profile4");
    // The list file records the new entry's index 3, while the store's own selection stays 0.
    EXPECT_EQ(List()["profileselect"].asInt(), 3);
    EXPECT_EQ(ProfileFile(3)["profilename"].asString(), "profile4");
    EXPECT_EQ(ProfileFile(3)["Device"][0]["LightInfo"]["Red"].asInt(), 1);
    EXPECT_EQ(store.GetSelectedProfile(), 0);  // the caller selects the new entry

    // Adding continues up to kMaxAddedProfiles, which is 50 here.
    while (store.Entries().size() < ProfileStore::kMaxAddedProfiles) {
        ASSERT_TRUE(store.AddProfile());
    }
    EXPECT_FALSE(store.AddProfile());
    EXPECT_EQ(Names().size(), 50u);
    // The cap holds only for AddProfile: copy and import still succeed at 50, which brings the
    // count to 52.
    EXPECT_TRUE(store.CopyProfile());
    WriteJson("import.Json", Parse(R"({"profilename":"x","profileUUID":"whatever"})"));
    EXPECT_TRUE(store.ImportProfile(Path("import.Json")));
    EXPECT_EQ(Names().size(), 52u);
}

TEST_F(ProfileStoreTest, CopyAndImportMakeUniqueNamesAndFreshIdentifiers) {
    // The copy is made of the selected entry "A". Since "A copy" is taken, it becomes "A copy
    // copy" and the selection stays 0.
    WriteList({"A", "A copy", "X", "x(1)"});
    auto store = Store();
    store.LoadProfileList();
    ASSERT_TRUE(store.CopyProfile());
    EXPECT_EQ(Names().back(), "A copy copy");
    EXPECT_EQ(List()["profileselect"].asInt(), 0);
    EXPECT_EQ(ProfileFile(4)["Device"][0]["LightInfo"]["Red"].asInt(), 7);  // the source's content

    // The imported name "X" is taken and "X(1)" clashes with "x(1)" regardless of case, so the
    // result is "X(1)(2)". The identifier "../../escape" is replaced with a new one.
    const std::string source =
        R"({"profilename":"X","profileUUID":"../../escape","Device":[{"LightInfo":{"Red":9}}]})";
    WriteText("import.Json", source);
    ASSERT_TRUE(store.ImportProfile(Path("import.Json")));
    EXPECT_EQ(Names().back(), "X(1)(2)");
    const Json::Value imported = ProfileFile(5);
    EXPECT_EQ(imported["profilename"].asString(), "X(1)(2)");
    EXPECT_NE(imported["profileUUID"].asString(), "../../escape");
    EXPECT_EQ(imported["Device"][0]["LightInfo"]["Red"].asInt(), 9);
    // Import leaves the source file byte for byte as it was.
    EXPECT_EQ(ReadText("import.Json"), source);
    EXPECT_NE(List()["profilelist"][4]["profileUUID"], List()["profilelist"][5]["profileUUID"]);
}

TEST_F(ProfileStoreTest, ImportRefusesFilesThatAreNoProfiles) {
    WriteList({"A"});
    auto store = Store();
    store.LoadProfileList();
    const std::string before = ReadText("user/ProfileList.ini");
    // The cases are: empty text, an array, a missing identifier, a missing name, a name that is
    // not a string, an empty name, and a name holding the byte 0xff, which is not valid UTF-8.
    for (const char* text :
         {"", "[1]", R"({"profilename":"n"})", R"({"profileUUID":"u"})",
          R"({"profilename":5,"profileUUID":"u"})", R"({"profilename":"","profileUUID":"u"})",
          "{\"profilename\":\"\xff\",\"profileUUID\":\"u\"}"}) {
        SCOPED_TRACE(text);
        WriteText("bad.Json", text);
        EXPECT_FALSE(store.ImportProfile(Path("bad.Json")));
        EXPECT_FALSE(store.LastError().empty());
    }
    EXPECT_FALSE(store.ImportProfile(Path("missing.Json")));
    // A refused import leaves the list file byte for byte unchanged.
    EXPECT_EQ(ReadText("user/ProfileList.ini"), before);
    EXPECT_EQ(store.Entries().size(), 1u);
}

TEST_F(ProfileStoreTest, DeleteKeepsTheLastProfileAndRecordsThePreviousOne) {
    const struct {
        int selected;
        int recorded;
    } cases[] = {{0, 0}, {3, 2}};
    for (const auto& c : cases) {
        WriteList({"a", "b", "c", "d"}, c.selected);
        auto store = Store();
        store.LoadProfileList();
        const std::string id = "id" + std::to_string(c.selected);
        ASSERT_TRUE(store.DeleteProfile());
        EXPECT_EQ(List()["profileselect"].asInt(), c.recorded);
        EXPECT_EQ(Names().size(), 3u);
        // The deleted entry's profile file is removed from the user folder.
        EXPECT_FALSE(std::filesystem::exists(dir_ / "user" / (id + ".Json")));
        EXPECT_EQ(store.GetCurrentProfileId(), List()["profilelist"][c.recorded]["profileUUID"].asString());
    }
    WriteList({"only"});
    auto store = Store();
    store.LoadProfileList();
    // A store with a single profile refuses to delete it and leaves the list as it was.
    EXPECT_FALSE(store.DeleteProfile());
    EXPECT_EQ(Names(), std::vector<std::string>{"only"});
}

TEST_F(ProfileStoreTest, IdentifiersThatAreNoPlainNamesNeverReachTheFileSystem) {
    WriteText("victim.Json", "{}");
    // The selected entry's identifier "../victim" is not a plain name, so the store reports no
    // current identifier.
    WriteJson("user/ProfileList.ini", Parse(R"({"profileselect":1,"profilelist":[
        {"profilename":"a","profileUUID":"ok"},{"profilename":"b","profileUUID":"../victim"}]})"));
    auto store = Store();
    store.LoadProfileList();
    EXPECT_EQ(store.GetCurrentProfileId(), "");
    EXPECT_FALSE(store.ResetProfile());
    EXPECT_FALSE(store.ExportProfile(Path("out.Json")));
    ASSERT_TRUE(store.DeleteProfile());
    // The deletion only drops the list entry; victim.Json next to the user folder remains.
    EXPECT_TRUE(std::filesystem::exists(dir_ / "victim.Json"));
}

TEST_F(ProfileStoreTest, RenameIgnoresCaseAgainstOthersOnly) {
    WriteList({"first", "Second"}, 0);
    auto store = Store();
    store.LoadProfileList();
    // "SECOND" clashes with "Second" regardless of case; the empty name is refused as well.
    EXPECT_FALSE(store.RenameProfile("SECOND"));
    EXPECT_FALSE(store.RenameProfile(""));
    EXPECT_EQ(Names(), (std::vector<std::string>{"first", "Second"}));
    // A name that differs from the entry's own name only in case is accepted, and the profile
    // file's name follows it.
    EXPECT_TRUE(store.RenameProfile("FIRST"));
    EXPECT_EQ(Names(), (std::vector<std::string>{"FIRST", "Second"}));
    EXPECT_EQ(ProfileFile(0)["profilename"].asString(), "FIRST");
}

TEST_F(ProfileStoreTest, ResetKeepsOnlyTheHeadsetsCustomEq) {
    for (const auto kind : {ProfileKind::Headset, ProfileKind::Mouse}) {
        WriteList({"mine"});
        Json::Value file = ProfileFile(0);
        file["Device"][0]["CustomEQNameInfo"] = Parse(R"([{"Name":"Bass"}])");
        file["Device"][0]["CustomEQHzValueInfo"] = Parse(R"([[{"value":5}]])");
        WriteJson("user/id0.Json", file);
        // The Headset pass keeps the profile's one custom EQ name and value; the Mouse pass takes
        // the default's empty arrays. Both keep the name and identifier, and every other field
        // returns to the default (Red 1).
        auto store = Store(kind);
        store.LoadProfileList();
        ASSERT_TRUE(store.ResetProfile());
        const Json::Value reset = ProfileFile(0);
        EXPECT_EQ(reset["profilename"].asString(), "mine");
        EXPECT_EQ(reset["profileUUID"].asString(), "id0");
        EXPECT_EQ(reset["Device"][0]["LightInfo"]["Red"].asInt(), 1);
        const bool kept = kind == ProfileKind::Headset;
        EXPECT_EQ(reset["Device"][0]["CustomEQNameInfo"].size(), kept ? 1u : 0u);
        EXPECT_EQ(reset["Device"][0]["CustomEQHzValueInfo"].size(), kept ? 1u : 0u);
    }
}

TEST_F(ProfileStoreTest, SelectAndExportFollowTheList) {
    WriteList({"a", "b"}, 7);  // a stored selection out of range falls back to the first
    auto store = Store();
    store.LoadProfileList();
    EXPECT_EQ(store.GetSelectedProfile(), 0);
    EXPECT_EQ(List()["profileselect"].asInt(), 0);
    // With two entries, index 2 is out of range and refused.
    EXPECT_FALSE(store.SelectProfile(2));
    ASSERT_TRUE(store.SelectProfile(1));
    EXPECT_EQ(List()["profileselect"].asInt(), 1);
    EXPECT_EQ(store.GetCurrentProfileId(), "id1");
    ASSERT_TRUE(store.ExportProfile(Path("out.Json")));
    // Export copies the selected profile file byte for byte.
    EXPECT_EQ(ReadText("out.Json"), ReadText("user/id1.Json"));
}

TEST(ProfileTabs, EachKindChangesItsTabs) {
    using profiles::TabVisibilityChanges;
    // Mouse changes no tabs, Keyboard changes one, and Headset changes seven, of which three are
    // shown.
    EXPECT_TRUE(TabVisibilityChanges(ProfileKind::Mouse).empty());
    ASSERT_EQ(TabVisibilityChanges(ProfileKind::Keyboard).size(), 1u);
    EXPECT_EQ(TabVisibilityChanges(ProfileKind::Keyboard)[0].tab, "cursor_Op_tab");
    size_t shown = 0;
    for (const auto& change : TabVisibilityChanges(ProfileKind::Headset)) {
        shown += change.visible ? 1 : 0;
    }
    EXPECT_EQ(shown, 3u);
    EXPECT_EQ(TabVisibilityChanges(ProfileKind::Headset).size(), 7u);
    // Tab selection needs no files, so a folder that does not exist is enough here.
    ProfileStore store(ProfileKind::Mouse, "/nonexistent/", "");
    EXPECT_TRUE(store.SelectTab(7));
    // Index 7 is accepted and 8 refused; the refused call leaves the selected tab at 7.
    EXPECT_FALSE(store.SelectTab(8));
    EXPECT_EQ(store.SelectedTab(), 7);
}

}  // namespace
