// Files the program could not read are kept beside themselves before it writes them anew: a broken
// macro list, profile list or profile would otherwise lose what the user still could recover.
#include <gmock/gmock.h>

#include <functional>
#include <optional>
#include <regex>

#include "macro/MacroStore.h"
#include "platform/Diagnostics.h"
#include "profiles/ProfileData.h"
#include "profiles/ProfileStore.h"
#include "tests/profile_test_support.h"

namespace {

using profiletest::TempFolder;

class UnreadableFilesTest : public TempFolder {
  protected:
    void SetUp() override {
        TempFolder::SetUp();
        // Diagnostics go to a log inside the test folder, so each case can search what was
        // reported.
        diag::SetTarget(Path("diag.log"));
        WriteText("defaults.Json", R"({"Device":[{"LightInfo":{"Red":1}}]})");
    }
    void TearDown() override {
        // Clears the diagnostics target before the folder is removed, so no message is written
        // into a folder that is gone.
        diag::SetTarget("");
        TempFolder::TearDown();
    }

    // The files kept beside `name`.
    std::vector<std::string> Kept(const std::string& name) const {
        std::vector<std::string> kept;
        for (const auto& entry : profiletest::fs::directory_iterator(dir_)) {
            const std::string file = entry.path().filename().string();
            // rfind from position 0 matches only at the start, making this a prefix test. For
            // "p1.Json" it accepts "p1.Json.unreadable-…" and skips every other file.
            if (file.rfind(name + ".unreadable-", 0) == 0) {
                kept.push_back(file);
            }
        }
        return kept;
    }
};

// Each way the program rewrites a file it read: the file, what it holds when it is whole, the same
// with a member of another kind, and the rewrite.
struct Writer {
    const char* what;
    std::string file;
    std::string whole;
    std::string otherMember;
    // Runs the program's own read-then-write path for this file. The expectations inside check
    // that the operation still succeeds with a broken file.
    std::function<void()> rewrite;
};

TEST_F(UnreadableFilesTest, BrokenFilesAreKeptBesideBeforeTheyAreWrittenAnew) {
    const std::string list = R"({"profilelist":[{"profilename":"a","profileUUID":"p1"}],"profileselect":0})";
    const std::vector<Writer> writers = {
        {"macro list: a macro added", "macro.config", R"({"MacroInfo":[]})", R"({"MacroInfo":{"a":1}})",
         [this] { EXPECT_TRUE(macro::MacroStore(Folder()).Add()); }},
        {"profile list: loaded", "ProfileList.ini", list, R"({"profilelist":{"a":1}})",
         [this] {
             profiles::ProfileStore(profiles::ProfileKind::Mouse, Folder(), Path("defaults.Json"))
                 .LoadProfileList();
         }},
        {"profile list: broken after loading, then a profile added", "ProfileList.ini", list,
         R"({"profilelist":{"a":1}})",
         [this, list] {
             // The store loads the list while it is whole, and only then is the broken text put
             // back. This way AddProfile meets the broken file when it writes the list anew, not
             // when it loads it.
             const std::string broken = ReadText("ProfileList.ini");
             WriteText("ProfileList.ini", list);
             profiles::ProfileStore store(profiles::ProfileKind::Mouse, Folder(), Path("defaults.Json"));
             store.LoadProfileList();
             WriteText("ProfileList.ini", broken);
             EXPECT_TRUE(store.AddProfile());
         }},
        {"profile: loaded, its section taken from the defaults", "p1.Json",
         R"({"profilename":"a","profileUUID":"p1","Device":[]})", R"({"Device":{"a":1}})",
         [this] {
             CMouseProfiledata profile;
             profile.SetDefaultProfilePath(Path("defaults.Json"));
             // Red is 1 only in the defaults file, so this value shows that the section came from
             // there.
             EXPECT_EQ(profile.LoadProfile(Path("p1.Json"))["LightInfo"]["Red"].asInt(), 1);
         }},
        {"profile: saved", "p1.Json", R"({"profilename":"a","profileUUID":"p1","Device":[{}]})",
         R"({"Device":"a"})",
         [this] {
             CMouseProfiledata profile;
             profile.SetProfilePath(Path("p1.Json"));
             EXPECT_TRUE(profile.Save());
         }},
    };
    // A kept name is the original name, ".unreadable-", then digit groups of 4, 2, 2, 2, 2, 2 and
    // 3 joined by underscores.
    const std::regex keptName(R"(.*\.unreadable-\d{4}_\d\d_\d\d_\d\d_\d\d_\d\d_\d{3})");
    for (const Writer& w : writers) {
        // There are four ways to break each file. The first drops the last two characters of the
        // whole text, so {"MacroInfo":[]} becomes {"MacroInfo":[. The second is an array where an
        // object belongs. The third is four bytes starting with a zero byte. The fourth is an
        // object whose member has the wrong kind.
        const std::pair<const char*, std::string> brokenForms[] = {
            {"malformed", w.whole.substr(0, w.whole.size() - 2)},
            {"not an object", "[1, 2, 3]"},
            {"not text", std::string("\0\xff\xfe{", 4)},
            {"a member of another kind", w.otherMember},
        };
        for (const auto& [form, broken] : brokenForms) {
            SCOPED_TRACE(std::string(w.what) + ", " + form);
            // Each form starts from an empty folder with fresh defaults and a fresh log, so an
            // earlier case leaves no kept file or message behind.
            profiletest::fs::remove_all(dir_);
            profiletest::fs::create_directories(dir_);
            WriteText("defaults.Json", R"({"Device":[{"LightInfo":{"Red":1}}]})");
            diag::SetTarget(Path("diag.log"));
            WriteText(w.file, broken);

            w.rewrite();
            const auto kept = Kept(w.file);
            // Exactly one copy is kept, and it holds the broken bytes unchanged. The original name
            // then holds a JSON object, and the log names both paths.
            ASSERT_EQ(kept.size(), 1u);
            EXPECT_TRUE(std::regex_match(kept[0], keptName)) << kept[0];
            EXPECT_EQ(ReadText(kept[0]), broken);
            EXPECT_TRUE(ReadJson(w.file).isObject()) << "written anew";
            const std::string said = ReadText("diag.log");
            EXPECT_NE(said.find(Path(w.file) + " could not be read: kept as " + Path(kept[0])),
                      std::string::npos)
                << said;
        }
    }
}

// Nothing is kept where nothing could be lost: no file, an empty one, or one that was read.
TEST_F(UnreadableFilesTest, FilesThatHoldNothingUnreadAreNotKept) {
    struct Case {
        const char* what;
        std::optional<std::string> text;
        size_t macros;  // after one is added
    };
    // Only the list case already holds a macro, so adding one gives 2. A missing or empty file, or
    // an object without a list, starts from nothing and ends with 1.
    const Case cases[] = {
        {"missing", std::nullopt, 1},
        {"empty", "", 1},
        {"a list", R"({"MacroInfo":[{"MacroName":"macro_1","Guid":"g1"}]})", 2},
        {"an object without a list", R"({"other":1})", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removing a file that does not exist is not an error here, so the missing case simply
        // writes nothing.
        profiletest::fs::remove(Path("macro.config"));
        if (c.text) {
            WriteText("macro.config", *c.text);
        }
        ASSERT_TRUE(macro::MacroStore(Folder()).Add());
        EXPECT_EQ(macro::MacroStore(Folder()).ReadList().size(), c.macros);
        EXPECT_THAT(Kept("macro.config"), ::testing::IsEmpty());
        EXPECT_EQ(ReadText("diag.log").find("could not be read"), std::string::npos);
    }
}

}  // namespace
