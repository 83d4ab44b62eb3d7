/*
 * Runs the tool's "debug light-frames" command through ctltest::RunCtl and checks its exit code,
 * stdout and stderr. A good run prints one line per frame, with an eight-digit hex value per light
 * separated by spaces. The tests cover default and explicit options, hex and decimal numbers,
 * reproducible random effects from a seed, and usage errors.
 */
#include <gtest/gtest.h>

#include "tests/ctl_runner.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using CtlResult = ctltest::CtlRun;

class LightFramesCommand : public ::testing::Test {
  protected:
    void SetUp() override {
        // The name holds only the process id, so every test of the fixture reuses it. TearDown
        // removes it each time.
        dir_ = fs::temp_directory_path() / ("ms_light_frames_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    CtlResult Frames(const std::string& args) const {
        // All arguments go after the command in one string.
        return ctltest::RunCtl(dir_, "debug light-frames " + args);
    }

    static std::vector<std::string> Lines(const std::string& text) {
        std::vector<std::string> lines;
        std::istringstream in(text);
        // getline drops the final newline, so N frames give exactly N lines.
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }

    // Joins n copies with single spaces and no trailing space, e.g. Repeat("ab", 3) gives "ab ab
    // ab".
    static std::string Repeat(const std::string& value, int n) {
        std::string line;
        for (int i = 0; i < n; ++i) {
            line += (i ? " " : "") + value;
        }
        return line;
    }

    fs::path dir_;
};

TEST_F(LightFramesCommand, PrintsOneLinePerFrameOfEveryLight) {
    struct Case {
        std::string args;
        // Only the listed frames are compared; the frames field checks the total line count.
        std::vector<std::pair<size_t, std::string>> lines;  // frame number, expected line
        size_t frames;
    };
    const Case cases[] = {
        // Defaults: brightness 4, speed 2, direction 1, red, one colour. The wave's first frame is at step 1.
        {"--kind mouse --mode 0 --frames 2",
         {{0, "ff00001a ff000030 ff00004c ff00006c ff000091 ff0000bb ff0000e9"}},
         2},
        {"--kind keyboard --mode 3 --colour 0a0B0c --brightness 2 --frames 2",
         {{0, Repeat("0a0b0c87", 126)}, {1, Repeat("0a0b0c87", 126)}},
         2},
        // Blink at speed 4: frames 14 ms apart, the first change at 1400 ms (frame 100), 16 wheel entries on.
        {"--kind headset --mode 4 --speed 4 --multicolour --frames 102",
         {{0, Repeat("00000000", 13)},
          {99, Repeat("00000000", 13)},
          {100, Repeat("ff5100ff", 13)},
          {101, Repeat("ff5100ff", 13)}},
         102},
        // Numbers in 0x-hex as well; colour-changing breathing at level 2 reaches 255 x 135 / 256 = 134.
        {"--kind mousepad --mode 0x2 --brightness 0x2 --colour 00ff00 --frames 65",
         {{62, Repeat("00ff0086", 15)}, {63, Repeat("00ff0086", 15)}, {64, Repeat("00ff0082", 15)}},
         65},
    };
    for (const auto& c : cases) {
        const CtlResult run = Frames(c.args);
        // ASSERT ends the whole test on a failed run, so later cases are not checked against bad
        // output.
        ASSERT_EQ(run.code, 0) << c.args << ": " << run.err;
        EXPECT_TRUE(run.err.empty()) << run.err;
        const auto lines = Lines(run.out);
        ASSERT_EQ(lines.size(), c.frames) << c.args;
        for (const auto& [frame, line] : c.lines) {
            EXPECT_EQ(lines[frame], line) << c.args << " frame " << frame;
        }
    }
}

TEST_F(LightFramesCommand, TheSeedReproducesRandomEffects) {
    const CtlResult a = Frames("--kind keyboard --mode 9 --multicolour --frames 5 --seed 7");
    // 0x7 and 7 must give the same output, and seed 8 must give different output.
    const CtlResult b = Frames("--kind keyboard --mode 9 --multicolour --frames 5 --seed 0x7");
    const CtlResult c = Frames("--kind keyboard --mode 9 --multicolour --frames 5 --seed 8");
    ASSERT_EQ(a.code, 0) << a.err;
    EXPECT_EQ(a.out, b.out);
    EXPECT_NE(a.out, c.out);
    // Each line must hold 126 values of exactly eight lowercase hex digits.
    for (const auto& line : Lines(a.out)) {
        std::istringstream in(line);
        int values = 0;
        for (std::string v; in >> v; ++values) {
            EXPECT_EQ(v.size(), 8u);
            EXPECT_EQ(v.find_first_not_of("0123456789abcdef"), std::string::npos) << v;
        }
        EXPECT_EQ(values, 126);
    }
}

TEST_F(LightFramesCommand, BadArgumentsAreUsageErrors) {
    struct Case {
        std::string args;
        std::string message;
    };
    // Missing required options, out-of-range numbers such as mode 256 or frames -1, malformed
    // colours, an option with no value and a stray word must each be rejected.
    const Case cases[] = {
        {"--kind mouse --mode 0", "--frames is required"},
        {"--mode 0 --frames 1", "--kind is required"},
        {"--kind mouse --frames 1", "--mode is required"},
        {"--kind trackball --mode 0 --frames 1", "--kind takes"},
        {"--kind mouse --mode 256 --frames 1", "--mode takes"},
        {"--kind mouse --mode 0 --frames 1 --brightness 5", "level 0-4"},
        {"--kind mouse --mode 0 --frames 1 --colour ff00", "six hex digits"},
        {"--kind mouse --mode 0 --frames 1 --colour gg0000", "six hex digits"},
        {"--kind mouse --mode 0 --frames -1", "--frames takes"},
        {"--kind mouse --mode 0 --frames 1 --speed", "--speed needs a value"},
        {"--kind mouse --mode 0 --frames 1 extra", "unknown argument 'extra'"},
    };
    for (const auto& c : cases) {
        const CtlResult run = Frames(c.args);
        // A usage error exits with 2. rfind at position 0 checks that stderr starts with the
        // tool's prefix, and nothing may reach stdout.
        EXPECT_EQ(run.code, 2) << c.args;
        EXPECT_EQ(run.err.rfind("mousesorvekctl: error: ", 0), 0u) << c.args << ": " << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.args << ": " << run.err;
        EXPECT_TRUE(run.out.empty()) << c.args;
    }
}

}  // namespace
