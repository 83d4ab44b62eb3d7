#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "device/HidPath.h"

namespace {

struct PathCase {
    const char* path;
    uint16_t vid;
    uint16_t pid;
    uint16_t interfaceNumber;
    uint16_t collection;
};

void PrintTo(const PathCase& c, std::ostream* os) {
    *os << '"' << c.path << '"';
}

class HidPathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(HidPathTest, ParsersReadTheirMarkers) {
    const PathCase& c = GetParam();
    EXPECT_EQ(ParseVid(c.path), c.vid);
    EXPECT_EQ(ParsePid(c.path), c.pid);
    EXPECT_EQ(ParseInterface(c.path), c.interfaceNumber);
    EXPECT_EQ(ParseCollection(c.path), c.collection);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, HidPathTest,
    ::testing::Values(
        PathCase{"/dev/hidraw3#vid_0c45&pid_7643&mi_01&col04", 0x0C45, 0x7643, 1, 4},
        PathCase{
            R"(\\?\HID#VID_0C45&PID_7643&MI_01&COL04#7&2a5c1b1&0&0003#{4d1e55b2-f16f-11cf-88cb-001111000030})",
            0x0C45, 0x7643, 1, 4},
        PathCase{"/sim/hidraw7#Vid_0C45&PiD_7643&Mi_03", 0x0C45, 0x7643, 3,
                 0},  // no collection: the headset's
        PathCase{"/dev/hidraw0", 0, 0, 0, 0}, PathCase{"", 0, 0, 0, 0},
        // A marker followed by no hex digit reads as 0.
        PathCase{"#vid_&pid_zz&mi_#&col", 0, 0, 0, 0}, PathCase{"#vid_0xg&pid_0x", 0, 0, 0, 0},
        // Only the low 16 bits of a long number are kept, however long it is.
        PathCase{"#vid_123456789abcdef0123456789&pid_fffff&mi_10000&col1ffff", 0x6789, 0xFFFF, 0, 0xFFFF},
        // White space and a "0x" prefix before the digits, as "%x" accepts them.
        PathCase{"#vid_ 0x0c45&pid_\t7643&mi_0X01&col 4", 0x0C45, 0x7643, 1, 4},
        // A sign, as "%x" accepts it: the value wraps.
        PathCase{"#vid_-1&pid_+10", 0xFFFF, 0x10, 0, 0},
        // "mi_" without the ampersand and "col" without it are not the markers.
        PathCase{"#vid_1&pid_2mi_05col06", 1, 2, 0, 0},
        // The first occurrence counts; the number ends at the first non-hex character.
        PathCase{"#vid_1a#vid_2b&pid_3c}&mi_4d&col5e#x", 0x1A, 0x3C, 0x4D, 0x5E}));

}  // namespace
