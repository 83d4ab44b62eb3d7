/*
 * Runs the control tool's debug subcommands (macro-encode, key-name and macro-block) as a child
 * process through ctltest::RunCtl, and checks the exit code, standard output and standard error.
 * Each test works in a fresh temporary folder with a macros subfolder, where Write places list and
 * macro files; for key-name, the folder also holds a config tree found through XDG_CONFIG_HOME.
 * The expected texts pin the output format: hex records, tab-separated names and keys, or a bare
 * result number. Malformed calls must produce a single error line and exit code 2.
 */
#include <gtest/gtest.h>

#include "tests/ctl_runner.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using ctltest::CtlRun;
using ctltest::ReadAll;

class MacroCtlTest : public ::testing::Test {
  protected:
    // The process id and test name keep concurrent runs and different tests out of each other's
    // folders; remove_all first clears anything left by an earlier run.
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("ms_macroctl_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "macros");
    }
    void TearDown() override { fs::remove_all(dir_); }

    // `args` is passed through the shell as written: quote JSON with single quotes.
    CtlRun Debug(const std::string& args) const { return ctltest::RunCtl(dir_, "debug " + args); }

    void Write(const std::string& name, const std::string& text) const {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the tool reads it.
        std::ofstream(dir_ / "macros" / name) << text;
    }

    fs::path dir_;
};

TEST_F(MacroCtlTest, MacroEncode) {
    struct Case {
        std::string json;
        std::string out;
    };
    // Output is four bytes in hex: the delay, low byte first, then the type with 0x80 added for
    // "down", then the button. Row one: 120 = 0x78 gives 78 00, type 10 down gives 0x8a, and
    // button 4 gives 04. "click" is not "down", so type 1 stays 01. A delay may be text or a
    // number, 70000 shows as ffff, and an empty object encodes as zeros.
    const Case cases[] = {
        {R"('{"Type": 10, "Button": 4, "Action": "down", "Delay": "120"}')", "78008a04\n"},
        {R"('{"Type": 4, "Button": 10, "Action": "up", "Delay": "0"}')", "0000040a\n"},
        {R"('{"Type": 1, "Button": 4, "Action": "click", "Delay": 300}')", "2c010104\n"},
        {R"('{"Type": 10, "Button": 4, "Action": "down", "Delay": "70000"}')", "ffff8a04\n"},
        {R"('{}')", "00000000\n"},
    };
    for (const auto& c : cases) {
        const CtlRun run = Debug("macro-encode " + c.json);
        EXPECT_EQ(run.code, 0) << c.json << run.err;
        EXPECT_EQ(run.out, c.out) << c.json;
        // Success also means nothing on standard error.
        EXPECT_EQ(run.err, "");
    }
}

// Names in the saved language, from the language files: the general names, or with --kind the names and
// macros of that device's page.
TEST_F(MacroCtlTest, KeyName) {
    // The tool reads the user's settings and macro lists under XDG_CONFIG_HOME. The mouse macro
    // list supplies names for macro numbers when --kind mouse is given.
    const fs::path user = dir_ / "config" / "MouseSorvek";
    fs::create_directories(user / "mouse");
    std::ofstream(user / "mouse" / "macro.config")
        << R"({"MacroInfo": [{"MacroName": "one", "Guid": "a"}, {"MacroName": "two", "Guid": "b"}]})";
    struct Case {
        std::string language;  // the settings file's "language", or none
        std::string args;
        std::string out;
    };
    // With no language setting the English names are printed, each followed by a tab and the
    // language-file keys used. A code without a known name prints nothing and still exits 0.
    // --kind may stand before or after the three codes, and macro number 1 with --kind mouse names
    // the second list entry, "two".
    const Case cases[] = {
        {"", "0x20 0x01 0x06", "Left Ctrl+C\tkeyboard_key_LCtrl\tkeyboard_key_C\n"},
        {"", "32 2 0", "Left Shift\tkeyboard_key_LShift\n"},
        {"", "0x20 0 0", "Disabled\tclose_text\n"},
        {"", "0x30 0xe9 0", "Volume up\tmedia_vol_add\n"},
        {"", "0x20 0x00 0x46", "Print Screen\tkeyboard_key_Print Scr\n"},
        {"", "0x10 4 0", "Wheel button\tmouse_key_middle\n"},
        {"", "0x72 0 0", "关闭\n"},
        {"", "0x15 0 0", ""},
        {"", "0x70 1 0", ""},  // no macro list without a kind
        {"", "0xa0 2 0", "Windows key lock\twin_key_text\n"},
        {"", "--kind mouse 0xa0 2 0", "Mode button\tmouse_key_gg\n"},
        {"", "--kind mouse 0xa0 0 0", "Off\tkey_set_close_text\n"},
        {"", "--kind mouse 0x72 1 0", "Recoil control: gun 2\tmouse_key_gun_1\n"},
        {"", "0x70 1 0 --kind mouse", "two\n"},
        {"", "--kind keyboard 0xa0 2 0", "Windows key lock\twin_key_text\n"},
        {"1033", "0x13 1 0", "Resolution up\tmouse_key_DPI_add\n"},
        {"2052", "0x20 0x01 0x06", "左 Ctrl+C\tkeyboard_key_LCtrl\tkeyboard_key_C\n"},
        {"2052", "--kind mouse 0xa0 2 0", "模式键\tmouse_key_gg\n"},
        {"2052", "0x72 0 0", "关闭\n"},
        {"9999", "0x10 4 0", "Wheel button\tmouse_key_middle\n"},  // not listed: the first language
    };
    for (const auto& c : cases) {
        // Removed before every case, so a language written for an earlier case does not carry
        // over; rows with an empty language then run without a settings file.
        fs::remove(user / "settings.json");
        if (!c.language.empty()) {
            // The language is written unquoted, so the file holds it as a JSON number.
            std::ofstream(user / "settings.json") << R"({"language": )" << c.language << "}";
        }
        const CtlRun run = ctltest::RunCtl(dir_, "debug key-name " + c.args,
                                           "XDG_CONFIG_HOME=" + (dir_ / "config").string());
        EXPECT_EQ(run.code, 0) << c.args << run.err;
        EXPECT_EQ(run.out, c.out) << c.language << " " << c.args;
    }
}

TEST_F(MacroCtlTest, MacroBlock) {
    Write("a.mac", R"({"Events": [{"Type": 10, "Button": 4, "Action": "down", "Delay": "120"},
        {"Type": 10, "Button": 4, "Action": "up", "Delay": "5"},
        {"Type": 1, "Button": 4, "Action": "down", "Delay": "300"}], "Version": 64})");
    Write("macro.config", R"({"MacroInfo": [{"MacroName": "macro_1", "Guid": "a"},
        {"MacroName": "macro_2", "Guid": "none"}]})");
    const std::string folder = (dir_ / "macros").string();
    // Expected block: a header whose bytes 2 and 3 hold the size 0x28 = 40 and whose next bytes
    // hold the entry count 2, then offsets 0x14 and 0x24. After that comes macro one with 3
    // records in the same four-byte form macro-encode prints, and macro two with no events because
    // its file is missing.
    const std::string block =
        "aa552800020000000000000000000000"
        "14002400"
        "03000000"
        "78008a04"
        "05000a04"
        "2c018104"
        "00000000\n";
    struct Case {
        std::string capacity;
        std::string out;
    };
    // Capacities are read in decimal or hex. 128 and 0x28 = 40 both hold the 40-byte block, while
    // 39, 30 and 0 print only a nonzero result number instead of the block.
    for (const Case& c :
         {Case{"128", block}, Case{"0x28", block}, Case{"39", "1\n"}, Case{"30", "3\n"}, Case{"0", "11\n"}}) {
        const CtlRun run = Debug("macro-block " + folder + " " + c.capacity);
        EXPECT_EQ(run.code, 0) << c.capacity << run.err;
        EXPECT_EQ(run.out, c.out) << c.capacity;
    }
    fs::remove(dir_ / "macros" / "macro.config");
    // Without a list there is nothing to build, so the tool prints result 0 and no bytes.
    const CtlRun empty = Debug("macro-block " + folder + " 128");
    EXPECT_EQ(empty.code, 0);
    EXPECT_EQ(empty.out, "0\n");
}

TEST_F(MacroCtlTest, BadArgumentsAreUsageErrors) {
    const std::string folder = (dir_ / "macros").string();
    // Covers missing or extra arguments, unparsable JSON or numbers, codes out of byte range,
    // negative values, a capacity with a suffix, an unknown kind, a folder that does not exist and
    // an unknown subcommand.
    for (const std::string& args : std::vector<std::string>{
             "macro-encode", "macro-encode '{' ", "macro-encode '[1]'", "macro-encode '{}' '{}'",
             "key-name 1 2", "key-name 0x100 0 0", "key-name 1 2 -3", "key-name a 0 0",
             "key-name 1 2 3 --kind", "key-name --kind mousepad 1 2 3", "key-name --kind mouse 1 2",
             "macro-block " + folder, "macro-block " + folder + " 12k", "macro-block " + folder + " -1",
             "macro-block /no/such/folder 128", "no-such-subcommand"}) {
        const CtlRun run = Debug(args);
        EXPECT_EQ(run.code, 2) << args;
        EXPECT_EQ(run.out, "") << args;
        // rfind from position 0 can only match at the start, so this is a prefix check; the next
        // check wants the error on exactly one line.
        EXPECT_EQ(run.err.rfind("mousesorvekctl: error: ", 0), 0u) << args << ": " << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << args << ": " << run.err;
    }
}

}  // namespace
