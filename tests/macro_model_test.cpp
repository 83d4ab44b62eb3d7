/*
 * Tests the macro data model. It reads events from JSON with lenient defaults, encodes each event
 * into a four-byte device record, and lays macros out in an image with a header, an offset table
 * and per-macro records, built from events or from a folder. It also covers new names, file-name
 * checks, and MacroStore, which keeps the list file macro.config and one .mac file per identity in
 * a device folder. Helpers parse JSON text, make events and read little-endian 16-bit values out
 * of images.
 */
#include <gtest/gtest.h>
#include <json/reader.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "macro/MacroEvent.h"
#include "macro/MacroImage.h"
#include "macro/MacroStore.h"
#include "profiles/JsonFile.h"

namespace {

namespace fs = std::filesystem;
using namespace macro;
using Bytes = std::vector<uint8_t>;

// Parses with jsoncpp; a parse failure is recorded as a test failure, but the function still
// returns the value it has.
Json::Value ParseJson(const std::string& text) {
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value value;
    std::string errors;
    EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &value, &errors)) << text;
    return value;
}

MacroEvent Event(int type, int button, bool down, uint16_t delay) {
    return {type, button, down, delay};
}

// Type 10 events with buttons counting up from 4, alternating down and up, with the delay equal to
// the index, so each record in an image can be told apart.
std::vector<MacroEvent> Events(size_t count) {
    std::vector<MacroEvent> events;
    for (size_t i = 0; i < count; ++i) {
        events.push_back(Event(10, static_cast<int>(4 + i), i % 2 == 0, static_cast<uint16_t>(i)));
    }
    return events;
}

// Little-endian 16-bit read; at() throws std::out_of_range instead of reading past the image.
uint16_t At16(const Bytes& bytes, size_t offset) {
    return static_cast<uint16_t>(bytes.at(offset) | (bytes.at(offset + 1) << 8));
}

TEST(MacroEvent, DelayTextReadsLeadingDigits) {
    struct Case {
        std::string text;
        uint16_t delay;
    };
    // Leading whitespace and a plus sign are skipped, and digits are read up to the first other
    // character. A minus gives 0, and anything above 65535 saturates there, even digit runs too
    // long for 64 bits.
    const Case cases[] = {
        {"120", 120},
        {"", 0},
        {"abc", 0},
        {"12abc", 12},
        {" \t7", 7},
        {"+5", 5},
        {"-5", 0},
        {"-0", 0},
        {"007", 7},
        {"65535", 65535},
        {"65536", 65535},
        {"70000", 65535},
        {"99999999999999999999999", 65535},
        {"1 2", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseDelayText(c.text), c.delay) << '"' << c.text << '"';
    }
}

TEST(MacroEvent, DelayReadsTextAndNumbers) {
    struct Case {
        std::string json;
        uint16_t delay;
    };
    // ReadDelay accepts JSON text or numbers. Fractions are cut (12.7 gives 12), negatives give 0,
    // and values above 65535, including 1e300, saturate. Booleans, null, arrays and objects give
    // 0.
    const Case cases[] = {
        {R"("300")", 300}, {"300", 300},       {"-1", 0},
        {"12.7", 12},      {"70000", 65535},   {"18446744073709551615", 65535},
        {"true", 0},       {"null", 0},        {"[5]", 0},
        {R"({"a":5})", 0}, {R"("-70000")", 0}, {"1e300", 65535},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReadDelay(ParseJson(c.json)), c.delay) << c.json;
    }
}

TEST(MacroEvent, MissingOrMistypedMembersReadAsDefaults) {
    struct Case {
        std::string json;
        MacroEvent event;
    };
    // A member of the wrong type reads as its default instead of failing the event: "10" as text
    // or [4] give 0, 10.0 is taken as 10 but 4.5 is not, and numbers beyond int range give 0.
    // Action is matched case-sensitively, so "DOWN" reads as a release.
    const Case cases[] = {
        {R"({"Type": 10, "Button": 4, "Action": "down", "Delay": "120"})", Event(10, 4, true, 120)},
        {R"({})", Event(0, 0, false, 0)},
        {R"(5)", Event(0, 0, false, 0)},
        {R"({"Type": "10", "Button": [4], "Action": "down", "Delay": "9"})", Event(0, 0, true, 9)},
        {R"({"Type": 4, "Button": 10.0, "Action": "DOWN", "Delay": 3})", Event(4, 10, false, 3)},
        {R"({"Type": 1, "Button": 4.5, "Action": true})", Event(1, 0, false, 0)},
        {R"({"Type": 1e20, "Button": 99999999999, "Action": null})", Event(0, 0, false, 0)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EventFromJson(ParseJson(c.json)), c.event) << c.json;
    }
    // An object is not an event list. An array keeps every element, so the bare 7 still counts as
    // a default event and later positions hold.
    EXPECT_TRUE(EventsFromJson(ParseJson(R"({"0": {}})")).empty());
    EXPECT_EQ(EventsFromJson(ParseJson(R"([{"Type": 9}, 7, {"Type": 1}])")).size(), 3u);
}

TEST(MacroEvent, Encoding) {
    struct Case {
        MacroEvent event;
        EventRecord record;
    };
    // A record is the delay's low and high byte, the type's low 7 bits with 0x80 added for down,
    // and the button's low byte. So type 0x8A stays 0x8A, button 0x104 gives 0x04, and type -1
    // released gives 0x7F with button 0xFF. "press" is not "down", so type 1 stays 0x01.
    const Case cases[] = {
        {EventFromJson(ParseJson(R"({"Type": 10, "Button": 4, "Action": "down", "Delay": "120"})")),
         {0x78, 0x00, 0x8A, 0x04}},
        {EventFromJson(ParseJson(R"({"Type": 4, "Button": 10, "Action": "up", "Delay": "0"})")),
         {0x00, 0x00, 0x04, 0x0A}},
        {EventFromJson(ParseJson(R"({"Type": 1, "Button": 4, "Action": "down", "Delay": "300"})")),
         {0x2C, 0x01, 0x81, 0x04}},
        {EventFromJson(ParseJson(R"({"Type": 1, "Button": 4, "Action": "press", "Delay": "300"})")),
         {0x2C, 0x01, 0x01, 0x04}},
        // Above 65535 the device waits the longest it can, not the low 16 bits (70000 -> 4464).
        {EventFromJson(ParseJson(R"({"Type": 10, "Button": 4, "Action": "up", "Delay": "70000"})")),
         {0xFF, 0xFF, 0x0A, 0x04}},
        {Event(0x8A, 0x104, true, 0x1234), {0x34, 0x12, 0x8A, 0x04}},
        {Event(-1, -1, false, 1), {0x01, 0x00, 0x7F, 0xFF}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EncodeEvent(c.event), c.record);
    }
}

TEST(MacroImage, LayoutOfTwoMacros) {
    const std::vector<std::vector<MacroEvent>> entries = {
        {Event(10, 4, true, 120), Event(10, 4, false, 0), Event(9, 0x02, true, 1)}, Events(5)};
    // Traced: 16 header bytes plus two 2-byte offsets put macro 0 at 20. It takes 4 + 3 * 4 = 16
    // bytes, so macro 1 starts at 36 and takes 4 + 5 * 4 = 24, ending at 60. That 60 is stored
    // after 0xAA 0x55, followed by the count 2.
    const BuiltImage built = BuildImage(entries, 128);
    ASSERT_EQ(built.result, 0);
    const Bytes& image = built.bytes;
    ASSERT_EQ(image.size(), 60u);
    EXPECT_EQ(Bytes(image.begin(), image.begin() + 16),
              (Bytes{0xAA, 0x55, 60, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(At16(image, 16), 20);
    EXPECT_EQ(At16(image, 18), 36);
    EXPECT_EQ(Bytes(image.begin() + 20, image.begin() + 28), (Bytes{3, 0, 0, 0, 0x78, 0x00, 0x8A, 0x04}));
    // The third record of macro 0, Event(9, 0x02, true, 1), sits at 20 + 4 + 2 * 4 = 32.
    EXPECT_EQ(Bytes(image.begin() + 32, image.begin() + 36), (Bytes{0x01, 0x00, 0x89, 0x02}));
    EXPECT_EQ(At16(image, 36), 5);
    // The two bytes after each macro's count are zero.
    EXPECT_EQ(At16(image, 38), 0);
    for (size_t i = 0; i < 5; ++i) {
        const EventRecord record = EncodeEvent(entries[1][i]);
        EXPECT_EQ(Bytes(image.begin() + 40 + 4 * i, image.begin() + 44 + 4 * i),
                  Bytes(record.begin(), record.end()));
    }
}

TEST(MacroImage, SizeAndCapacity) {
    struct Case {
        std::vector<size_t> counts;
        size_t capacity;
        int result;
        size_t size;  // when built
    };
    // Size is 16, plus 2 per macro, plus 4 + 4 per event for each macro. So {3, 5} gives 16 + 4 +
    // 16 + 24 = 60, {0} gives 22, and {16378} gives 16 + 2 + 4 + 65512 = 65534. {16380} gives
    // 65542, too large for the 16-bit size field. Any nonzero result leaves the bytes empty.
    const Case cases[] = {
        {{3, 0}, 128, 0, 40},
        {{3, 5}, 60, 0, 60},   // exactly full
        {{3, 5}, 59, 1, 0},    // one byte over
        {{3, 5}, 50, 3, 0},    // ten bytes over
        {{3, 25}, 128, 4, 0},  // 140 bytes in a macro area of 128
        {{1}, 0, 7, 0},        // no capacity known: any macro overflows
        {{}, 0, 0, 0},         // nothing to send
        {{0}, 22, 0, 22},
        {{16380}, 1u << 20, 2, 0},  // 65542 bytes cannot state their own length
        {{16378}, 1u << 20, 0, 65534},
    };
    for (const auto& c : cases) {
        std::vector<std::vector<MacroEvent>> entries;
        for (size_t count : c.counts) {
            entries.push_back(Events(count));
        }
        const BuiltImage built = BuildImage(entries, c.capacity);
        EXPECT_EQ(built.result, c.result) << c.counts.size() << " entries, capacity " << c.capacity;
        EXPECT_EQ(built.bytes.size(), c.size) << c.counts.size() << " entries, capacity " << c.capacity;
        if (!built.bytes.empty()) {
            // A built image states its own length in bytes 2 and 3.
            EXPECT_EQ(At16(built.bytes, 2), c.size);
        }
    }
}

TEST(MacroNames, NewNameIsTheSmallestFreeIgnoringCase) {
    struct Case {
        std::vector<std::string> names;
        std::string expected;
    };
    // Takes the smallest N from 1 with "macro_N" free, comparing names case-insensitively and as
    // text, so "macro_01" does not hold 1.
    const Case cases[] = {
        {{}, "macro_1"},
        {{"macro_1", "MACRO_3"}, "macro_2"},
        {{"MACRO_1", "Macro_2"}, "macro_3"},
        {{"macro_2", "macro_01"}, "macro_1"},
        {{"macro_1", "macro_2", "macro_4"}, "macro_3"},
    };
    for (const auto& c : cases) {
        std::vector<MacroEntry> list;
        for (const auto& name : c.names) {
            list.push_back({name, "id"});
        }
        EXPECT_EQ(NewMacroName(list), c.expected);
    }
}

TEST(MacroNames, PlainFileNames) {
    for (const char* name : {"2020_03_25_01_19_49_123", "a.b", "x y", "宏"}) {
        EXPECT_TRUE(IsPlainFileName(name)) << name;
    }
    // Empty names, dot names, either slash, names containing "..", such as "x..", and an embedded
    // NUL are refused. Dots inside a name, spaces and non-ASCII characters are accepted.
    for (const std::string& name : std::vector<std::string>{"", ".", "..", "../x", "a/b", "/etc/passwd",
                                                            "a\\b", "x..", std::string("a\0b", 3)}) {
        EXPECT_FALSE(IsPlainFileName(name)) << name;
    }
}

class MacroFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("ms_macro_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        // The store works in root_/device, so a file in root_ lies just outside its folder for the
        // escape test.
        dir_ = root_ / "device";
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(root_); }

    void Write(const fs::path& path, const std::string& text) const { std::ofstream(path) << text; }
    Json::Value Read(const fs::path& path) const { return CJsonFile().ReadJsonFile(path.string()); }
    // Wraps already written event objects into the {"Events": [...]} shape of a macro file.
    std::string EventsFile(const std::vector<std::string>& events) const {
        std::string text = R"({"Events": [)";
        for (size_t i = 0; i < events.size(); ++i) {
            text += (i ? "," : "") + events[i];
        }
        return text + "]}";
    }

    fs::path root_;
    fs::path dir_;
};

TEST_F(MacroFolderTest, AddRenameRemove) {
    const MacroStore store(dir_.string());
    EXPECT_TRUE(store.ReadList().empty());
    // Add picks the smallest free name and a fresh identity usable as a file name, and records
    // both in macro.config, with the identity under "Guid".
    const auto first = store.Add();
    const auto second = store.Add();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->name, "macro_1");
    EXPECT_EQ(second->name, "macro_2");
    EXPECT_TRUE(IsPlainFileName(first->identity));
    EXPECT_NE(first->identity, second->identity);
    EXPECT_EQ(store.ReadList(), (std::vector<MacroEntry>{*first, *second}));
    const Json::Value file = Read(dir_ / "macro.config");
    EXPECT_EQ(file["MacroInfo"][1]["Guid"].asString(), second->identity);

    EXPECT_EQ(store.Rename(0, "Reload"), RenameResult::kRenamed);
    // Names clash case-insensitively, even with the entry's own current name, as renaming entry 0
    // from "Reload" to "reload" shows.
    EXPECT_EQ(store.Rename(1, "RELOAD"), RenameResult::kNameTaken);
    EXPECT_EQ(store.Rename(0, "reload"), RenameResult::kNameTaken);
    EXPECT_EQ(store.Rename(1, ""), RenameResult::kEmptyName);
    // Index 2 is past a list of two.
    EXPECT_EQ(store.Rename(2, "x"), RenameResult::kNoEntry);
    EXPECT_EQ(store.ReadList()[0], (MacroEntry{"Reload", first->identity}));

    EXPECT_TRUE(store.Remove(0));
    // After the first removal the list holds one entry, so index 1 no longer exists.
    EXPECT_FALSE(store.Remove(1));
    EXPECT_EQ(store.ReadList(), (std::vector<MacroEntry>{*second}));
    const auto third = store.Add();
    ASSERT_TRUE(third);
    // The freed name is taken again as the smallest free one.
    EXPECT_EQ(third->name, "macro_1");
}

TEST_F(MacroFolderTest, FiftyMacrosAcceptNoMore) {
    Json::Value list;
    for (int i = 0; i < 50; ++i) {
        Json::Value entry;
        entry["MacroName"] = "m" + std::to_string(i);
        entry["Guid"] = "g" + std::to_string(i);
        list["MacroInfo"].append(entry);
    }
    ASSERT_EQ(CJsonFile().WriteJsonFile(list, (dir_ / "macro.config").string()), 0);
    const MacroStore store(dir_.string());
    // With 50 entries Add returns nothing and the list is left at 50.
    EXPECT_FALSE(store.Add());
    EXPECT_EQ(store.ReadList().size(), 50u);
}

TEST_F(MacroFolderTest, BrokenListsReadAsWhatTheyHold) {
    struct Case {
        std::string text;
        std::vector<MacroEntry> list;
    };
    // Lists that are not a JSON object with a MacroInfo array read as empty. Inside the array each
    // element keeps its position, and non-objects or mistyped or missing members read as empty
    // strings.
    const Case cases[] = {
        {"not json", {}},
        {R"({"MacroInfo": {"MacroName": "a"}})", {}},
        {R"([1, 2])", {}},
        {R"({"MacroInfo": [{"MacroName": "a", "Guid": "g"}, 7, {"MacroName": 5, "Guid": "h"}, {"Guid": "i"}]})",
         {{"a", "g"}, {"", ""}, {"", "h"}, {"", "i"}}},
    };
    for (const auto& c : cases) {
        Write(dir_ / "macro.config", c.text);
        EXPECT_EQ(MacroStore(dir_.string()).ReadList(), c.list) << c.text;
    }
}

TEST_F(MacroFolderTest, MacroFilesRoundTrip) {
    const MacroStore store(dir_.string());
    const MacroEntry entry{"macro_1", "2020_03_25_01_19_49_123"};
    const std::vector<MacroEvent> events = {Event(10, 4, true, 120), Event(4, 10, false, 65535)};
    // The file is named after the identity with .mac and has Version 64; delays are written as
    // text and actions as "down" or "up".
    ASSERT_TRUE(store.WriteMacro(entry, events));
    const Json::Value file = Read(dir_ / "2020_03_25_01_19_49_123.mac");
    EXPECT_EQ(file["Version"].asInt(), 64);
    EXPECT_EQ(file["MacroName"].asString(), "macro_1");
    EXPECT_EQ(file["Guid"].asString(), entry.identity);
    EXPECT_EQ(file["Events"][0]["Delay"], Json::Value("120"));
    EXPECT_EQ(file["Events"][0]["Action"], Json::Value("down"));
    EXPECT_EQ(file["Events"][1]["Action"], Json::Value("up"));
    // Reading back gives the same events, including the 65535 ms delay.
    EXPECT_EQ(store.ReadEvents(entry.identity), events);
    EXPECT_TRUE(store.ReadEvents("missing").empty());
    EXPECT_TRUE(store.DeleteMacroFile(entry.identity));
    EXPECT_TRUE(store.ReadEvents(entry.identity).empty());
}

TEST_F(MacroFolderTest, IdentitiesOutsideTheFolderAreRefused) {
    const std::string outside = EventsFile({R"({"Type": 10, "Button": 4, "Action": "down", "Delay": "1"})"});
    Write(root_ / "evil.mac", outside);
    const MacroStore store(dir_.string());
    // Identities that climb out, are empty, contain a separator or are absolute paths are refused
    // for reading, writing and deleting, and the file outside stays as written.
    for (const std::string& identity :
         std::vector<std::string>{"../evil", "..", "", "sub/x", root_.string() + "/evil"}) {
        EXPECT_TRUE(store.ReadEvents(identity).empty()) << identity;
        EXPECT_FALSE(store.WriteMacro({"m", identity}, {Event(1, 1, true, 1)})) << identity;
        EXPECT_FALSE(store.DeleteMacroFile(identity)) << identity;
    }
    EXPECT_TRUE(fs::exists(root_ / "evil.mac"));
    EXPECT_EQ(CJsonFile().ReadTextFile((root_ / "evil.mac").string()), outside);
}

// Entries without a readable file stay in the block, so macro numbers on keys keep pointing at the
// right macro.
TEST_F(MacroFolderTest, BlockKeepsEveryListEntry) {
    Write(root_ / "evil.mac", EventsFile({R"({"Type": 1})"}));
    Write(dir_ / "a.mac", EventsFile({R"({"Type": 10, "Button": 4, "Action": "down", "Delay": "120"})",
                                      R"({"Type": 10, "Button": 4, "Action": "up", "Delay": "0"})",
                                      R"({"Type": 4, "Button": 10, "Action": "up", "Delay": "0"})"}));
    Write(dir_ / "broken.mac", "{");
    Write(dir_ / "d.mac", EventsFile({R"({"Type": 1, "Button": 4, "Action": "down", "Delay": "300"})"}));
    Write(dir_ / "macro.config", R"({"MacroInfo": [{"MacroName": "a", "Guid": "a"},
        {"MacroName": "evil", "Guid": "../evil"}, {"MacroName": "b", "Guid": "broken"},
        {"MacroName": "c", "Guid": "missing"}, {"MacroName": "d", "Guid": "d"}]})");

    // Layout traced: 5 entries put macro a at 16 + 2 * 5 = 26. a takes 4 + 3 * 4 = 16 bytes, up to
    // 42. The refused, broken and missing entries take 4 bytes each, at 42, 46 and 50. d starts at
    // 54, and its one record ends the 62-byte block.
    const BuiltImage block = BuildMacroBlock(dir_.string(), 128);
    ASSERT_EQ(block.result, 0);
    const Bytes& b = block.bytes;
    // 6 bytes per entry, for the offset and the 4 bytes starting at each entry's offset, plus 4
    // per record for a's 3 events and d's 1.
    ASSERT_EQ(b.size(), 16u + 6 * 5 + 4 * 4);
    EXPECT_EQ(At16(b, 4), 5);
    const size_t offsets[] = {26, 42, 46, 50, 54};
    const uint16_t counts[] = {3, 0, 0, 0, 1};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(At16(b, 16 + 2 * i), offsets[i]) << i;
        EXPECT_EQ(At16(b, offsets[i]), counts[i]) << i;
    }
    EXPECT_EQ(Bytes(b.begin() + 58, b.end()), (Bytes{0x2C, 0x01, 0x81, 0x04}));
    // 54 bytes cannot hold the 62-byte block, so building gives a nonzero result.
    EXPECT_EQ(BuildMacroBlock(dir_.string(), 54).result, 3);

    fs::remove(dir_ / "macro.config");
    // Without a list there is nothing to send: result 0 and no bytes.
    const BuiltImage none = BuildMacroBlock(dir_.string(), 128);
    EXPECT_EQ(none.result, 0);
    EXPECT_TRUE(none.bytes.empty());
}

TEST_F(MacroFolderTest, RecoilImageHasExactlyFourTables) {
    Write(dir_ / "ShootData_0.Shoot",
          EventsFile({R"({"Action": "down", "Button": 1, "Delay": 10, "Type": 1})",
                      R"({"Action": "up", "Button": 30, "Delay": 70000, "Type": 5})"}));
    Write(dir_ / "ShootData_1.Shoot",
          EventsFile({R"({"Action": "up", "Button": 12, "Delay": -5, "Type": 4})"}));
    Write(dir_ / "ShootData_2.Shoot", "[]");
    Write(dir_ / "ShootData_4.Shoot", EventsFile({R"({"Type": 1})"}));
    // Only ShootData_0 to ShootData_3 become tables. The event in ShootData_4 is left out, and
    // "[]" and the missing ShootData_3 give empty tables.
    const BuiltImage image = BuildRecoilImage(dir_.string());
    ASSERT_EQ(image.result, 0);
    const Bytes& b = image.bytes;
    // 16 header bytes, 6 per table for its offset and count, and three records: two from table 0
    // and one from table 1.
    ASSERT_EQ(b.size(), 16u + 6 * 4 + 4 * 3);
    EXPECT_EQ(At16(b, 4), 4);
    EXPECT_EQ(At16(b, 16), 24);
    EXPECT_EQ(At16(b, 24), 2);
    // Table 0 first holds delay 10, type 1 down (0x81) and button 1. Next comes 70000 saturated to
    // 0xFFFF, type 5 up and button 30.
    EXPECT_EQ(Bytes(b.begin() + 28, b.begin() + 36), (Bytes{10, 0, 0x81, 1, 0xFF, 0xFF, 0x05, 30}));
    EXPECT_EQ(At16(b, 18), 36);
    // Table 1 holds one event: count 1, then the delay -5 read as 0, type 4 up and button 12.
    EXPECT_EQ(Bytes(b.begin() + 36, b.begin() + 44), (Bytes{1, 0, 0, 0, 0, 0, 0x04, 12}));
    EXPECT_EQ(At16(b, 20), 44);
    EXPECT_EQ(At16(b, 22), 48);
    // Tables 2 and 3 each hold a count of 0 and no records.
    EXPECT_EQ(At16(b, 44), 0);
    EXPECT_EQ(At16(b, 48), 0);
}

}  // namespace
