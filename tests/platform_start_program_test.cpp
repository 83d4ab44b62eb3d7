/*
 * Tests platform::StartProgram, which launches a program with arguments in a given working folder
 * and reports whether it could start. SetUp writes an executable shell script that records its
 * working folder and first argument, and a plain text file that cannot run. Each test uses a
 * folder tagged with the process id, and TearDown removes it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <unistd.h>

#include "platform/linux/StartProgram.h"

namespace {

namespace fs = std::filesystem;

class StartProgramTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("ms_start_program_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "work");
        // The script writes to a temporary name and then renames it, so out.txt only ever appears
        // complete.
        std::ofstream(dir_ / "tool.sh") << "#!/bin/sh\n"
                                           "{ pwd; echo \"$1\"; } > out.tmp && mv out.tmp out.txt\n";
        fs::permissions(dir_ / "tool.sh", fs::perms::owner_all);
        std::ofstream(dir_ / "plain.txt") << "not a program\n";
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(StartProgramTest, RunsInItsFolderWithItsArgument) {
    ASSERT_TRUE(platform::StartProgram((dir_ / "tool.sh").string(), {"Upgrading"}, (dir_ / "work").string()));
    const fs::path out = dir_ / "work" / "out.txt";
    // The test does not assume StartProgram waits for the child, so it polls for the output for up
    // to 1000 × 10 ms = 10 s.
    for (int i = 0; i < 1000 && !fs::exists(out); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    // Compared with the canonical path, because the temp folder may be reached through symbolic
    // links while pwd prints where the process really is.
    EXPECT_EQ(text.str(), fs::canonical(dir_ / "work").string() + "\nUpgrading\n");
}

TEST_F(StartProgramTest, RefusesWhatCannotStart) {
    EXPECT_FALSE(platform::StartProgram((dir_ / "missing").string(), {}, dir_.string()));
    EXPECT_FALSE(platform::StartProgram((dir_ / "plain.txt").string(), {}, dir_.string()));
    // An existing program still fails when its working folder does not exist.
    EXPECT_FALSE(platform::StartProgram((dir_ / "tool.sh").string(), {}, (dir_ / "no-folder").string()));
}

}  // namespace
