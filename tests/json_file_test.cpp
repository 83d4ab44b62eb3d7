/*
 * Checks that CJsonFile writes styled JSON text, reads it back, and turns unreadable input into a
 * null value. It also checks that a failed write leaves the old file whole, and that timestamp
 * names made in the same millisecond still differ. The fixture gives each test an empty folder of
 * its own. Put and Get move raw bytes in and out of that folder, so the tests see exactly what
 * CJsonFile wrote or will read.
 */
#include "profiles/JsonFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

class JsonFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test name make the folder unique per run and per test, so
        // parallel runs and different tests never share files.
        dir_ = fs::temp_directory_path() /
               fs::path("ms_json_" + std::to_string(::getpid()) + "_" +
                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears anything left by an earlier run that had the same process id, so each test starts
        // with an empty folder.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }
    void Put(const std::string& name, const std::string& text) const {
        // Binary mode writes the bytes unchanged, with no newline translation. The temporary
        // stream is closed at the end of the statement, so the file is complete before the next
        // line runs.
        std::ofstream(PathOf(name), std::ios::binary) << text;
    }
    std::string Get(const std::string& name) const {
        std::ifstream in(PathOf(name), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path dir_;
    // One object per test, because the timestamp test relies on two calls on the same object
    // giving different names.
    CJsonFile file_;
};

TEST_F(JsonFileTest, WritesStyledTextWithOneTrailingNewline) {
    Json::Value root;
    root["profilename"] = "Game";
    root["Device"][0]["LightInfo"]["Red"] = 255;
    root["Device"][0]["KeyList"][0]["Assignment"] = 0x100100;
    // 0x100100 is 1048832 in decimal, which is how it appears in the expected text. Keys come out
    // sorted, so "Device" precedes "profilename", indented by three spaces with exactly one final
    // newline.
    ASSERT_EQ(file_.WriteJsonFile(root, PathOf("p.Json")), 0);
    const std::string expected =
        "{\n"
        "   \"Device\" : [\n"
        "      {\n"
        "         \"KeyList\" : [\n"
        "            {\n"
        "               \"Assignment\" : 1048832\n"
        "            }\n"
        "         ],\n"
        "         \"LightInfo\" : {\n"
        "            \"Red\" : 255\n"
        "         }\n"
        "      }\n"
        "   ],\n"
        "   \"profilename\" : \"Game\"\n"
        "}\n";
    EXPECT_EQ(Get("p.Json"), expected);
    // Short arrays stay on one line until the right margin of 74 is reached.
    Json::Value numbers(Json::arrayValue);
    for (int i = 0; i < 10; ++i) {
        numbers.append(i);
    }
    EXPECT_EQ(CJsonFile::StyledText(numbers), "[ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 ]\n");
    // The round trip must give back a value equal to the one written.
    EXPECT_EQ(file_.ReadJsonFile(PathOf("p.Json")), root);
}

TEST_F(JsonFileTest, ReadsCommentsAndTreatsBadInputAsNull) {
    // A line comment before the object and a block comment inside it must both be accepted.
    Put("c.json", "// saved by hand\n{ \"a\" : 1 /* one */ }\n");
    EXPECT_EQ(file_.ReadJsonFile(PathOf("c.json"))["a"].asInt(), 1);

    struct Case {
        const char* name;
        std::string text;
    };
    // None of these may throw. Each must come back as null, including 100000 levels of nesting.
    const Case cases[] = {
        {"empty", ""},
        {"truncated", "{ \"a\" : [1, 2"},
        {"garbage", "\x01\x02not json"},
        {"deep", std::string(100000, '[') + std::string(100000, ']')},
    };
    for (const auto& c : cases) {
        Put(c.name, c.text);
        EXPECT_TRUE(file_.ReadJsonFile(PathOf(c.name)).isNull()) << c.name;
    }
    // A missing file gives a null value when read as JSON and an empty string when read as text.
    EXPECT_TRUE(file_.ReadJsonFile(PathOf("missing.json")).isNull());
    EXPECT_EQ(file_.ReadTextFile(PathOf("missing.json")), "");
}

TEST_F(JsonFileTest, ReadTextFileKeepsBinaryContent) {
    // The explicit length keeps the embedded NUL, and the CR LF pair shows that line endings are
    // not translated.
    const std::string bytes("a\0b\r\nc", 6);
    Put("bin", bytes);
    EXPECT_EQ(file_.ReadTextFile(PathOf("bin")), bytes);
}

TEST_F(JsonFileTest, FailedWriteKeepsTheOldFileAndLeavesNoTemporary) {
    Json::Value v;
    v["x"] = 1;
    // A first successful write gives the baseline content that the failed writes must leave alone.
    ASSERT_EQ(file_.WriteJsonFile(v, PathOf("keep.json")), 0);
    const std::string before = Get("keep.json");
    // A write into a folder that does not exist fails and says so.
    EXPECT_EQ(file_.WriteJsonFile(v, PathOf("no/such/folder.json")), -1);
    // A read-only folder: the temporary cannot be made, the old file stays whole.
    if (::geteuid() != 0) {
        // Owner read and execute without write means no new entry can be made in the folder. This
        // is skipped for root, which ignores permission bits.
        fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
        v["x"] = 2;
        EXPECT_EQ(file_.WriteJsonFile(v, PathOf("keep.json")), -1);
        // Write permission is restored so the later steps and TearDown can create and delete
        // files.
        fs::permissions(dir_, fs::perms::owner_all);
    }
    EXPECT_EQ(Get("keep.json"), before);
    // A target that cannot be replaced (a folder): the rename fails, the temporary is removed.
    fs::create_directories(dir_ / "folder.json" / "inside");
    EXPECT_EQ(file_.WriteJsonFile(v, PathOf("folder.json")), -1);
    // The failed write must leave the folder and its contents in place.
    EXPECT_TRUE(fs::is_directory(dir_ / "folder.json" / "inside"));
    v["x"] = 3;
    ASSERT_EQ(file_.WriteJsonFile(v, PathOf("keep.json")), 0);
    EXPECT_EQ(file_.ReadJsonFile(PathOf("keep.json"))["x"].asInt(), 3);
    // The check assumes temporaries start with a dot, so no entry of that form may remain after
    // any of the writes above.
    for (const auto& entry : fs::directory_iterator(dir_)) {
        EXPECT_NE(entry.path().filename().string()[0], '.') << "temporary left behind: " << entry.path();
    }
}

TEST(TimestampNameTest, FormatsLocalTimeWithLeadingZeros) {
    std::tm t{};
    t.tm_year = 2020 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 20;
    t.tm_hour = 9;
    t.tm_min = 5;
    t.tm_sec = 9;
    // tm_mon is zero-based, so 2 prints as 03, and the year is stored as an offset from 1900.
    // Milliseconds are padded to three digits: 42 becomes 042.
    EXPECT_EQ(CJsonFile::FormatTimestampName(t, 42), "2020_03_20_09_05_09_042");
    t.tm_hour = 14;
    EXPECT_EQ(CJsonFile::FormatTimestampName(t, 999), "2020_03_20_14_05_09_999");
}

TEST_F(JsonFileTest, NamesMadeInOneMillisecondDiffer) {
    // A moment after anything the process has named so far; the same moment twice.
    const auto moment = std::chrono::system_clock::now() + std::chrono::hours(24 * 365);
    const std::string a = file_.MakeTimestampName(PathOf(""), ".Json", moment);
    const std::string b = file_.MakeTimestampName(PathOf(""), ".Json", moment);
    EXPECT_NE(a, b);
    EXPECT_LT(a, b);

    // Names already in the folder are passed over, across a second boundary too.
    const auto later = std::chrono::time_point_cast<std::chrono::seconds>(moment + std::chrono::hours(1)) +
                       std::chrono::milliseconds(998);
    // Builds names the same way the code under test is expected to: local time plus the
    // millisecond remainder.
    auto nameAt = [](std::chrono::system_clock::time_point t) {
        const std::time_t s = std::chrono::system_clock::to_time_t(t);
        std::tm local{};
        localtime_r(&s, &local);
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count() % 1000;
        return CJsonFile::FormatTimestampName(local, static_cast<int>(ms));
    };
    Put(nameAt(later) + ".mac", "{}");
    Put(nameAt(later + std::chrono::milliseconds(1)) + ".mac", "{}");
    const std::string next = file_.MakeTimestampName(PathOf(""), ".mac", later);
    EXPECT_EQ(next, nameAt(later + std::chrono::milliseconds(2)));
    // The name after ms 998 and 999 must wrap to ms 000 of the next second.
    EXPECT_EQ(next.substr(next.size() - 4), "_000") << next;
}

}  // namespace
