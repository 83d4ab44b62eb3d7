// The desktop's key repeat under a real X server: the keyboard's values take over, and the desktop's own
// come back, as "xset q" (another client) sees them.
#include <gtest/gtest.h>

#include <regex>

#include "platform/KeyRepeat.h"
#include "tests/gui_session.h"

namespace {

using KeyRepeatGui = guitest::SessionTest;

// "auto repeat delay:  660    repeat rate:  25" -> (660, 25)
std::pair<int, int> Shown(const guitest::XSession& session) {
    const std::string out = session.Tool({"xset", "q"}).out;
    std::smatch m;
    if (!std::regex_search(out, m, std::regex(R"(auto repeat delay:\s*(\d+)\s+repeat rate:\s*(\d+))"))) {
        return {-1, -1};
    }
    return {std::stoi(m[1]), std::stoi(m[2])};
}

TEST_F(KeyRepeatGui, KeyboardValuesTakeOverAndTheDesktopsComeBack) {
    std::string display;
    for (const std::string& entry : session_->Env()) {
        if (entry.rfind("DISPLAY=", 0) == 0) {
            display = entry.substr(8);
        }
    }
    const auto desktop = Shown(*session_);
    ASSERT_GT(desktop.first, 0) << session_->Tool({"xset", "q"}).out;
    {
        const auto repeat = platform::MakeX11KeyRepeat(display);
        ASSERT_NE(repeat, nullptr);
        ASSERT_TRUE(repeat->Apply(750, 40));
        EXPECT_EQ(Shown(*session_), std::make_pair(750, 25));  // 40 ms apart: 25 a second
        ASSERT_TRUE(repeat->Apply(1000, 33));
        EXPECT_EQ(Shown(*session_), std::make_pair(1000, 30));
        repeat->Restore();
        EXPECT_EQ(Shown(*session_), desktop);
        ASSERT_TRUE(repeat->Apply(250, 50));
        EXPECT_EQ(Shown(*session_).first, 250);
    }
    EXPECT_EQ(Shown(*session_), desktop) << "the program's end gives the desktop its own values back";
    EXPECT_EQ(platform::MakeX11KeyRepeat(":9999"), nullptr) << "no display: stored only";
}

}  // namespace
