/*
 * Checks the case-insensitive equality, prefix and substring helpers in base, where folding
 * applies to ASCII letters only.
 */
#include <gtest/gtest.h>

#include <string_view>

#include "base/CaseBlind.h"

namespace {

// ASCII letters fold; everything else, the bytes of UTF-8 sequences included, compares as it stands.
TEST(CaseBlind, FoldsAsciiLettersOnly) {
    struct Case {
        std::string_view a;
        std::string_view b;
        bool equal;
    };
    // "@" and "`", and "[" and "{", differ by 0x20 just as letter cases do, but they are not
    // letters, so they must stay unequal. The two-byte UTF-8 pair also differs by 0x20, in its
    // second byte, and must not fold either.
    const Case cases[] = {
        {"DPI_slider_", "dpi_SLIDER_", true},
        {"", "", true},
        {"abc", "abcd", false},
        {"@[`{", "@[`{", true},
        {"@", "`", false},
        {"[", "{", false},
        {"\xC3\x84", "\xC3\xA4", false},
        {"\xC3\x84", "\xC3\x84", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(base::EqualsNoCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
    }
}

TEST(CaseBlind, FindsPrefixesAndMarkersInAnyCase) {
    EXPECT_TRUE(base::StartsWithNoCase("HTTPS://host/", "https://"));
    EXPECT_TRUE(base::StartsWithNoCase("https", ""));
    EXPECT_FALSE(base::StartsWithNoCase("http", "https://"));
    EXPECT_FALSE(base::StartsWithNoCase("xhttps://", "https://"));

    const std::string_view path = "/dev/hidraw3#VID_0C45&pid_7643&MI_01";
    EXPECT_EQ(base::FindNoCase(path, "vid_"), path.find("VID_"));
    // "MI_01" is the last five characters, so the match sits at size() minus 5.
    EXPECT_EQ(base::FindNoCase(path, "mi_01"), path.size() - 5);
    EXPECT_EQ(base::FindNoCase(path, "col"), std::string_view::npos);
    EXPECT_EQ(base::FindNoCase("ab", "abc"), std::string_view::npos);
    // An empty needle matches at 0, and a needle longer than the text gives npos, as
    // string_view::find does.
    EXPECT_EQ(base::FindNoCase("ab", ""), 0u);
}

}  // namespace
