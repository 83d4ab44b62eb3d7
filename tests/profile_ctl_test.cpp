/*
 * Runs the command-line tool's profile subcommands as a child process against a temporary config
 * folder and checks the files they leave behind. Run points XDG_CONFIG_HOME and XDG_RUNTIME_DIR
 * into that folder, creating the runtime folder first. ExpectConsistentFolder checks that the
 * profile list and every profile file agree and are written in the styled format. The tests cover
 * a full chain of commands, refusals (exit 1) and usage errors (exit 2) that must leave the list
 * file byte-identical, and the refusal of changing commands while an instance server holds the
 * runtime folder.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/linux/SingleInstance.h"
#include "tests/ctl_runner.h"
#include "tests/profile_test_support.h"

namespace {

class ProfileCtlTest : public profiletest::TempFolder {
  protected:
    ctltest::CtlRun Run(const std::string& args) {
        std::filesystem::create_directories(Path("run"));
        // The runtime folder gets owner-only access, the access an XDG runtime folder has.
        std::filesystem::permissions(Path("run"), std::filesystem::perms::owner_all);
        return ctltest::RunCtl(dir_, "profile " + args,
                               "XDG_CONFIG_HOME=" + Path("cfg") + " XDG_RUNTIME_DIR=" + Path("run"));
    }
    std::string User(const std::string& name) const { return "cfg/MouseSorvek/mouse/" + name; }

    // The list and every profile file agree, and each is in the styled format.
    void ExpectConsistentFolder() {
        const std::string text = ReadText(User("ProfileList.ini"));
        const Json::Value list = Parse(text);
        // Re-styling the parsed text must reproduce the file byte for byte, which proves the tool
        // wrote it in the styled format.
        EXPECT_EQ(CJsonFile::StyledText(list), text);
        for (const auto& entry : list["profilelist"]) {
            const std::string fileText = ReadText(User(entry["profileUUID"].asString() + ".Json"));
            const Json::Value file = Parse(fileText);
            EXPECT_EQ(CJsonFile::StyledText(file), fileText);
            EXPECT_EQ(file["profilename"], entry["profilename"]);
            EXPECT_EQ(file["profileUUID"], entry["profileUUID"]);
            // Every profile file carries a DPIStages object in its first device section.
            EXPECT_TRUE(file["Device"][0]["DPIStages"].isObject());
        }
    }
};

TEST_F(ProfileCtlTest, CommandsChangeTheUserFolderAsThePanelDoes) {
    // On an empty folder, listing creates one default profile. Each output line has the index,
    // name, identifier and "*" for the selected profile, all separated by tabs.
    auto r = Run("list --kind mouse");
    ASSERT_EQ(r.code, 0) << r.err;
    const Json::Value first = ReadJson(User("ProfileList.ini"));
    EXPECT_EQ(r.out, "0\tprofile1\t" + first["profilelist"][0]["profileUUID"].asString() + "\t*\n");

    ASSERT_EQ(Run("add --kind mouse").code, 0);
    // The option is accepted before the command as well as after it, and in the --kind=mouse form.
    ASSERT_EQ(Run("--kind=mouse copy").code, 0);
    // The expectations below show the chain. Add creates and selects index 1. Copy appends
    // "profile2 copy" at index 2 without selecting it. Rename renames the selected profile, and
    // after a change the list is printed with the selected profile marked.
    r = Run("rename 'My Profile' --kind mouse");
    ASSERT_EQ(r.code, 0) << r.err;
    const Json::Value list = ReadJson(User("ProfileList.ini"));
    ASSERT_EQ(list["profilelist"].size(), 3u);
    EXPECT_EQ(list["profilelist"][1]["profilename"].asString(), "My Profile");
    EXPECT_EQ(list["profilelist"][2]["profilename"].asString(), "profile2 copy");
    EXPECT_EQ(list["profileselect"].asInt(), 1);
    EXPECT_NE(r.out.find("1\tMy Profile\t" + list["profilelist"][1]["profileUUID"].asString() + "\t*\n"),
              std::string::npos);
    ExpectConsistentFolder();

    ASSERT_EQ(Run("export " + Path("out.json") + " --kind mouse").code, 0);
    ASSERT_EQ(Run("select 2 --kind mouse").code, 0);
    ASSERT_EQ(Run("import " + Path("out.json") + " --kind mouse").code, 0);
    ASSERT_EQ(Run("reset --kind mouse").code, 0);
    ASSERT_EQ(Run("delete --kind mouse").code, 0);
    // After export, select, import, reset and delete, three profiles remain, with "My Profile(1)"
    // at index 2 and index 1 selected.
    const Json::Value after = ReadJson(User("ProfileList.ini"));
    ASSERT_EQ(after["profilelist"].size(), 3u);
    EXPECT_EQ(after["profilelist"][2]["profilename"].asString(), "My Profile(1)");
    EXPECT_EQ(after["profileselect"].asInt(), 1);
    ExpectConsistentFolder();
}

TEST_F(ProfileCtlTest, RefusalsAndUsageErrorsLeaveTheFolderAlone) {
    ASSERT_EQ(Run("add --kind mouse").code, 0);
    const std::string before = ReadText(User("ProfileList.ini"));
    WriteText("bad.json", "{\"profilename\":\"x\"}");
    const struct {
        const char* args;
        int code;
    } cases[] = {
        {"rename PROFILE1 --kind mouse", 1},
        {"select 2 --kind mouse", 1},
        {"select x --kind mouse", 1},
        {"import bad.json --kind mouse", 1},
        {"import missing.json --kind mouse", 1},
        {"list", 2},
        {"list --kind trackball", 2},
        {"frobnicate --kind mouse", 2},
        {"rename --kind mouse", 2},
        {"", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const auto r = ctltest::RunCtl(dir_, std::string("profile ") + c.args,
                                       "XDG_CONFIG_HOME=" + Path("cfg") + " HOME=" + Path("cfg"));
        EXPECT_EQ(r.code, c.code);
        // rfind with position 0 only matches at the start, so this checks that the error text
        // begins with the tool's prefix.
        EXPECT_EQ(r.err.rfind("mousesorvekctl: error: ", 0), 0u) << r.err;
        EXPECT_EQ(ReadText(User("ProfileList.ini")), before);
    }
}

// While the program holds its instance lock, only the commands that leave the folder alone run.
TEST_F(ProfileCtlTest, RefusesChangesWhileTheProgramRuns) {
    ASSERT_EQ(Run("list --kind mouse").code, 0);
    const std::string listBefore = ReadText(User("ProfileList.ini"));
    bool running = false;
    std::string error;
    // The server stands in for the running program by holding the instance lock in the same
    // runtime folder that Run passes to the tool.
    auto program = platform::InstanceServer::Start(Path("run"), &running, &error);
    ASSERT_NE(program, nullptr) << error;
    for (const char* args :
         {"add --kind mouse", "rename X --kind mouse", "select 0 --kind mouse", "reset --kind mouse"}) {
        const auto r = Run(args);
        EXPECT_EQ(r.code, 1) << args;
        EXPECT_NE(r.err.find("MouseSorvek is running"), std::string::npos) << r.err;
    }
    // Listing and exporting are still allowed, and the list file stays unchanged.
    EXPECT_EQ(Run("list --kind mouse").code, 0);
    EXPECT_EQ(Run("export " + Path("out.json") + " --kind mouse").code, 0);
    EXPECT_EQ(ReadText(User("ProfileList.ini")), listBefore);
    // Once the lock is released, a changing command succeeds again.
    program.reset();
    EXPECT_EQ(Run("add --kind mouse").code, 0);
}

}  // namespace
