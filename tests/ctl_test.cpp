/*
 * Tests mousesorvekctl in two ways. The fixture runs the real program through RunCtl and checks
 * exit codes, stderr and the HID trace file it writes. The other tests call ParseCtlArgs,
 * RunCommand and ParseNumber in process against a simulated bus. Each fixture test gets its own
 * scratch folder, and TraceLines turns the trace into one byte vector per report, so the tests can
 * pin the 64-byte report layout and how memory transfers are split into chunks.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "tests/ctl_runner.h"

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <numeric>
#include <sstream>

#include "sim/SimBus.h"
#include "tools/ctl/Ctl.h"

namespace {

namespace fs = std::filesystem;

using ctltest::CtlRun;
using ctltest::ReadAll;

class CtlBinaryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The folder name joins the pid and the test name so parallel runs and separate tests
        // never share files. Any leftover from a crashed run is removed first.
        dir_ = fs::temp_directory_path() / ("ms_ctl_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        trace_ = dir_ / "trace";
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs the real program with the environment cleared of our switches.
    CtlRun Ctl(const std::string& args, const std::string& env = "") const {
        return ctltest::RunCtl(dir_, args, env);
    }

    // Each trace line is a direction letter followed by whitespace-separated hex bytes. Empty
    // lines and lines of the other direction are skipped, and a missing trace file yields no
    // lines.
    std::vector<std::vector<uint8_t>> TraceLines(char direction) const {
        std::vector<std::vector<uint8_t>> lines;
        std::ifstream in(trace_);
        for (std::string line; std::getline(in, line);) {
            if (line.empty() || line[0] != direction) {
                continue;
            }
            std::vector<uint8_t> bytes;
            std::istringstream hex(line.substr(1));
            for (std::string b; hex >> b;) {
                bytes.push_back(static_cast<uint8_t>(std::stoul(b, nullptr, 16)));
            }
            lines.push_back(bytes);
        }
        return lines;
    }

    fs::path dir_;
    fs::path trace_;
};

TEST_F(CtlBinaryTest, BadArgumentsSendNothingAndSayWhy) {
    struct Case {
        std::string args;
        int code;
        std::string message;
    };
    const Case cases[] = {
        {"--virtual mouse write-mem 0 abc", 2, "odd number of hex digits"},
        {"--virtual mouse write-mem 0 0g", 2, "not hex"},
        {"--virtual mouse write-mem 0 ''", 2, "no data"},
        {"--virtual mouse write-mem 0xfff0 000102030405060708090a0b0c0d0e0f10", 2,
         "beyond the device memory"},
        {"--virtual mouse read-mem 0xffff 2", 2, "beyond the device memory"},
        {"--virtual mouse read-mem 0x10000 1", 2, "beyond the device memory"},
        {"--virtual mouse read-mem 12x 4", 2, "bad address"},
        {"--virtual mouse read-mem 0 0", 2, "bad length"},
        {"--virtual mouse read-mem 0", 2, "read-mem takes 2 arguments"},
        {"--virtual mouse frobnicate", 2, "unknown command"},
        {"--virtual mouse --colour info", 2, "unknown option"},
        {"--virtual mouse,trackball info", 2, "trackball"},
        {"--virtual mouse --device 1 info", 1, "no device 1"},
        {"info", 1, "no supported device found"},
        {"sim", 2, "sim needs a subcommand"},
        {"sim frob mouse", 2, "unknown sim subcommand 'frob'"},
        {"sim unplug", 2, "sim unplug takes KIND"},
        {"sim read-mem mouse 0", 2, "sim read-mem takes KIND ADDR LEN"},
        {"sim read-mem mouse 12x 1", 2, "bad address '12x'"},
        {"sim read-mem mouse 0 -1", 2, "bad length '-1'"},
        {"sim unplug toaster", 2, "unknown device kind 'toaster'"},
        {"sim read-area mouse", 2, "sim read-area takes KIND AREA"},
        {"sim read-area mouse flash", 2, "unknown area 'flash': give macro or recoil"},
        {"sim unplug mouse,keyboard", 2, "not one device kind"},
        {"ui", 2, "ui needs a subcommand: tree"},
        {"ui frob", 2, "unknown ui subcommand 'frob'"},
        {"ui tree now", 2, "ui tree takes no arguments"},
    };
    // The trace is removed before each case so a file left by the previous case cannot count.
    // Every case must fail before sending anything, with stdout empty and stderr starting with the
    // program prefix. Usage errors exit with 2 and a missing device with 1.
    for (const auto& c : cases) {
        fs::remove(trace_);
        const CtlRun run = Ctl("--trace " + trace_.string() + " " + c.args);
        EXPECT_EQ(run.code, c.code) << c.args;
        EXPECT_EQ(run.err.rfind("mousesorvekctl: error: ", 0), 0u) << c.args << ": " << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.args << ": " << run.err;
        EXPECT_TRUE(run.out.empty()) << c.args;
        EXPECT_TRUE(!fs::exists(trace_) || fs::file_size(trace_) == 0) << c.args << " sent something";
    }
}

TEST_F(CtlBinaryTest, InfoPrintsTheDecodedRecordAndVirtualComesFromTheEnvironmentToo) {
    const CtlRun run = Ctl("--virtual mouse info");
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("vendor 0x0c45 product 0x7643"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("key slots: 10\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("lowest resolution: 200\n"), std::string::npos) << run.out;

    // The devices come from the environment here. Since "--device 1" with only a mouse reports no
    // device 1, indices start at 0, so 1 picks the second listed kind, the keyboard.
    const CtlRun env = Ctl("--device 1 key-table", "MOUSESORVEK_VIRTUAL_DEVICES=headset,keyboard");
    ASSERT_EQ(env.code, 0) << env.err;
    EXPECT_EQ(env.out.substr(0, 10), "0\t20 00 29") << env.out;  // the keyboard's Esc key
}

TEST_F(CtlBinaryTest, TraceFollowsTheReportLayout) {
    // Builds 60 bytes, 0xA0 up to 0xDB, together with their hex spelling for the command line.
    std::string hex;
    std::vector<uint8_t> data;
    for (int i = 0; i < 60; ++i) {
        data.push_back(static_cast<uint8_t>(0xA0 + i));
        hex += fmt::format("{:02x}", data.back());
    }
    ASSERT_EQ(Ctl("--virtual mouse --trace " + trace_.string() + " write-mem 0x1f0 " + hex).code, 0);
    auto writes = TraceLines('W');
    auto reads = TraceLines('R');
    // The 60 bytes are split into 56 and 4, written at 0x1f0 and at 0x1f0 + 56 = 0x228.
    ASSERT_EQ(writes.size(), 4u);  // Begin, two chunks, End
    ASSERT_EQ(reads.size(), 4u);
    const uint8_t commands[] = {0x01, 0x06, 0x06, 0x02};
    const uint8_t lengths[] = {0, 56, 4, 0};
    const uint16_t offsets[] = {0, 0x1f0, 0x228, 0};
    // Each 64-byte report carries report id 0x04 in byte 0, a little-endian checksum in bytes 1 to
    // 2, the command in byte 3, the length in byte 4, a little-endian offset in bytes 5 to 6 and a
    // zero status in byte 7, with data from byte 8. The reply echoes the command with status 0.
    for (size_t i = 0; i < writes.size(); ++i) {
        const auto& w = writes[i];
        ASSERT_EQ(w.size(), 64u);
        EXPECT_EQ(w[0], 0x04);
        EXPECT_EQ(w[3], commands[i]);
        EXPECT_EQ(w[4], lengths[i]);
        EXPECT_EQ(w[5] | w[6] << 8, offsets[i]);
        EXPECT_EQ(w[7], 0);
        // The checksum is the sum of bytes 3 through 63, kept to its low 16 bits.
        const unsigned sum = std::accumulate(w.begin() + 3, w.end(), 0u);
        EXPECT_EQ(w[1] | w[2] << 8, sum & 0xFFFF);
        EXPECT_EQ(reads[i][3], commands[i]);  // echo
        EXPECT_EQ(reads[i][7], 0);            // accepted
    }
    // A 56-byte chunk fills bytes 8 to 63 exactly.
    EXPECT_TRUE(std::equal(data.begin(), data.begin() + 56, writes[1].begin() + 8));
    EXPECT_TRUE(std::equal(data.begin() + 56, data.end(), writes[2].begin() + 8));
    // The last chunk's tail still holds the first chunk's bytes.
    EXPECT_TRUE(std::equal(data.begin() + 4, data.begin() + 56, writes[2].begin() + 12));

    fs::remove(trace_);
    // 120 bytes at 0x300 split into 56, 56 and 8, read at 0x300, 0x338 and 0x370.
    const CtlRun read = Ctl("--virtual mouse --trace " + trace_.string() + " read-mem 0x300 120");
    ASSERT_EQ(read.code, 0) << read.err;
    writes = TraceLines('W');
    ASSERT_EQ(writes.size(), 3u);  // ReadMemory only: no Begin, no End
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(writes[i][3], 0x05);
        EXPECT_EQ(writes[i][4], i < 2 ? 56 : 8);
        EXPECT_EQ(writes[i][5] | writes[i][6] << 8, 0x300 + 56 * i);
    }
    // 120 bytes at 16 per line give seven full lines plus one of 8 bytes, so 8 newlines.
    EXPECT_EQ(std::count(read.out.begin(), read.out.end(), '\n'), 8);  // 120 bytes, 16 a line
}

// In-process, against a device told to misbehave.
TEST(CtlCommandTest, DeviceFailureNamesTheCommandAndResultAndStillEndsTheSequence) {
    // The fault makes the device answer with status 0xff. Two data bytes fit in one chunk, so the
    // transcript must be exactly Begin, the rejected chunk and End, which shows End is still sent
    // after the failure.
    auto bus = sim::MakeVirtualBus({DeviceKind::Mouse});
    auto fw = bus->Device(0);
    fw->InjectFault(sim::Fault::Status(0xFF, 0x06));
    std::string error;
    auto options = ctl::ParseCtlArgs({"write-mem", "0x80", "0102"}, nullptr, error);
    ASSERT_TRUE(options) << error;
    std::ostringstream out, err;
    EXPECT_EQ(ctl::RunCommand(*options, {bus, true}, out, err), ctl::kExitDevice);
    EXPECT_EQ(
        err.str(),
        "mousesorvekctl: error: WriteMemory failed: result -102: the device rejected it (status 0xff)\n");
    const auto sent = fw->Transcript();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent.back()[3], 0x02);  // End
}

// ParseNumber accepts decimal or 0x-prefixed hex up to and including the given maximum. It returns
// nullopt for a larger or overflowing value, a minus sign, a bare prefix or an empty string.
TEST(CtlOptionsTest, Numbers) {
    EXPECT_EQ(ctl::ParseNumber("0x1F0", 0xFFFF), 0x1F0u);
    EXPECT_EQ(ctl::ParseNumber("496", 0xFFFF), 496u);
    EXPECT_EQ(ctl::ParseNumber("0x10000", 0xFFFF), std::nullopt);
    EXPECT_EQ(ctl::ParseNumber("99999999999999999999", 0xFFFFFFFF), std::nullopt);
    EXPECT_EQ(ctl::ParseNumber("-1", 0xFFFF), std::nullopt);
    EXPECT_EQ(ctl::ParseNumber("0x", 0xFFFF), std::nullopt);
    EXPECT_EQ(ctl::ParseNumber("", 0xFFFF), std::nullopt);
}

}  // namespace
