/*
 * Tests folder lookup and the diagnostic log, both of which are steered by environment variables
 * that the tests set in-process. The user folder follows an absolute XDG_CONFIG_HOME, falls back
 * to HOME/.config, and is created on demand. The data folder comes from MOUSESORVEK_DATA_DIR or is
 * found relative to the executable. Diagnostics append one line per message to the file named by
 * MOUSESORVEK_DIAG. Each test unsets what it set, so later tests see the defaults.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/Diagnostics.h"
#include "platform/Folders.h"

namespace {

namespace fs = std::filesystem;

// Clears leftovers of an earlier run with the same process id and leaves creating the folder to
// the caller.
fs::path TempDir(const std::string& tag) {
    auto dir = fs::temp_directory_path() / ("ms_platform_" + tag + "_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    return dir;
}

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(FoldersTest, UserFolderFollowsXdgConfigHomeAndIsCreated) {
    const auto dir = TempDir("xdg");
    ::setenv("XDG_CONFIG_HOME", (dir / "deep" / "config").c_str(), 1);
    const std::string folder = folders::UserFolder();
    // Folders come back with a trailing "/", so callers append file names directly.
    EXPECT_EQ(folder, (dir / "deep" / "config" / "MouseSorvek").string() + "/");
    // The folder is created even though its "deep" parent did not exist before.
    EXPECT_TRUE(fs::is_directory(folder));

    // A relative value is ignored, as the XDG base directory rules say.
    ::setenv("XDG_CONFIG_HOME", "relative/path", 1);
    ::setenv("HOME", dir.c_str(), 1);
    EXPECT_EQ(folders::UserFolder(), (dir / ".config" / "MouseSorvek").string() + "/");
    ::unsetenv("XDG_CONFIG_HOME");
    fs::remove_all(dir);
}

TEST(FoldersTest, DataFolderFromEnvironmentOrFromTheExecutable) {
    ::setenv("MOUSESORVEK_DATA_DIR", "/opt/ms-data", 1);
    EXPECT_EQ(folders::DataFolder(), "/opt/ms-data/");
    // The default data folder is the data folder with "DefaultData/" appended.
    EXPECT_EQ(folders::DefaultDataFolder(), "/opt/ms-data/DefaultData/");
    ::unsetenv("MOUSESORVEK_DATA_DIR");
    // The test binary sits in build*/bin/, so the source tree's data/ is found.
    const std::string found = folders::DataFolder();
    EXPECT_TRUE(fs::is_directory(found + "DefaultData")) << found;
    // Because of the trailing slash, filename() of ".../data/" is empty, so parent_path() gives
    // ".../data", whose filename is "data".
    EXPECT_EQ(fs::path(found).parent_path().filename(), "data") << found;
}

TEST(DiagnosticsTest, OffByDefaultThenOneLinePerMessage) {
    ::unsetenv("MOUSESORVEK_DIAG");
    diag::ConfigureFromEnvironment();
    EXPECT_FALSE(diag::Enabled());

    const auto dir = TempDir("diag");
    fs::create_directories(dir);
    const auto log = dir / "diag.log";
    ::setenv("MOUSESORVEK_DIAG", log.c_str(), 1);
    diag::ConfigureFromEnvironment();
    ASSERT_TRUE(diag::Enabled());
    // A message without a newline gets one added, while the next message already ends in one and
    // gets no second, as the expected file content shows.
    diag::Write("命令");
    diag::Write("线程退出：：对象处于激发状态\n");
    // An empty target turns logging off, so the following Write is dropped and Enabled() becomes
    // false.
    diag::SetTarget("");
    diag::Write("not written");
    EXPECT_FALSE(diag::Enabled());
    EXPECT_EQ(ReadAll(log), "命令\n线程退出：：对象处于激发状态\n");
    ::unsetenv("MOUSESORVEK_DIAG");
    fs::remove_all(dir);
}

}  // namespace
