// The keyboard beside the mouse in the real program under Xvfb, played from outside with
// "mousesorvekctl sim": its connection on the wire, its system page writing the record the keyboard has
// active, its own mode key reaching the page and the profile, and a key press lighting its key on the
// picture.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "profiles/JsonFile.h"
#include "tests/gui_session.h"

namespace {

namespace fs = std::filesystem;
using guitest::ReadFile;
using guitest::Screenshot;
using guitest::UiControl;
using guitest::WaitUntil;
using namespace std::chrono_literals;

class KeyboardGui : public guitest::SessionTest {
  protected:
    std::string Sim(const std::string& verb, const std::vector<std::string>& args) const {
        std::vector<std::string> argv{MS_CTL_BINARY, "sim", verb, "keyboard"};
        argv.insert(argv.end(), args.begin(), args.end());
        const auto run = session_->Tool(argv);
        EXPECT_EQ(run.code, 0) << verb << ": " << run.out;
        return run.out;
    }
    // The selected keyboard profile's section, as the program wrote it.
    Json::Value Profile() const {
        const fs::path folder = session_->Dir() / "config" / "MouseSorvek" / "keyboard";
        const Json::Value list = CJsonFile().ReadJsonFile((folder / "ProfileList.ini").string());
        const Json::Value& selected = list["profilelist"][list["profileselect"].asInt()];
        const std::string file = (folder / (selected["profileUUID"].asString() + ".Json")).string();
        return CJsonFile().ReadJsonFile(file)["Device"][0];
    }
    std::optional<UiControl> Shown(const std::string& name) const { return session_->WaitForControl(name); }
    bool Click(const UiControl& control) const {
        const auto [x, y] = control.rect.Centre();
        return session_->Tool({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "click", "1"})
                   .code == 0;
    }
    // The entry whose name label says `text`: its selector option comes right before the label.
    bool ClickEntry(const std::string& text) const {
        std::optional<UiControl> option;
        WaitUntil([&] {
            for (const auto& window : session_->UiTree()) {
                const UiControl* last = nullptr;
                for (const UiControl& control : window.controls) {
                    if (control.name == "device_select") {
                        last = &control;
                    }
                    if (control.name == "device_select_name" && control.text == text && last != nullptr &&
                        last->visible) {
                        option = *last;
                    }
                }
            }
            return option.has_value();
        });
        return option && Click(*option);
    }
    // The mean of all channels over a screen rectangle, as the screen shows it; `origin` is the main
    // window's.
    double Brightness(const guitest::ScreenRect& area, const guitest::ScreenRect& origin) const {
        const Screenshot shot = session_->Capture(session_->MainWindow());
        double sum = 0;
        int n = 0;
        for (int y = area.y - origin.y; y < area.y - origin.y + area.h; ++y) {
            for (int x = area.x - origin.x; x < area.x - origin.x + area.w; ++x) {
                if (x >= 0 && y >= 0 && x < shot.width && y < shot.height) {
                    const size_t at = 3 * (static_cast<size_t>(y) * static_cast<size_t>(shot.width) +
                                           static_cast<size_t>(x));
                    sum += shot.rgb[at] + shot.rgb[at + 1] + shot.rgb[at + 2];
                    n += 3;
                }
            }
        }
        return n > 0 ? sum / n : -1;
    }
};

TEST_F(KeyboardGui, SystemModeKeyAndKeyPress) {
    const fs::path trace = session_->Dir() / "trace";
    auto program =
        session_->StartProgram({"--virtual", "mouse,keyboard"}, {"MOUSESORVEK_HID_TRACE=" + trace.string()});
    ASSERT_TRUE(WaitUntil([&] { return session_->VisibleMainWindows().size() == 1; }));
    ASSERT_TRUE(ClickEntry("Mouse")) << "no mouse entry";
    ASSERT_TRUE(ClickEntry("Keyboard")) << "no keyboard entry beside the mouse";
    ASSERT_TRUE(WaitUntil([&] { return Shown("keyboard_device").has_value(); }));
    // Device information, key table and LED table, all read on connection (the mouse reads no 1B).
    for (const char* read : {"R 04 00 00 03 ", "R 04 00 00 07 ", "R 04 00 00 1b "}) {
        EXPECT_TRUE(WaitUntil([&] { return ReadFile(trace).find(read) != std::string::npos; })) << read;
    }

    // Record 1 active: the report rate goes there, and the keyboard stays on it.
    EXPECT_EQ(Sim("device-change", {"0", "01"}), "keyboard changed 1 bytes at 0x0000\n");
    ASSERT_TRUE(session_->ClickControl("system_Op_tab"));
    const auto rate = Shown("polling_rate_option_2");
    ASSERT_TRUE(rate && Click(*rate));
    EXPECT_TRUE(WaitUntil([&] {
        return Sim("read-mem", {"25", "25"}).substr(22 * 3, 2) == "02";
    })) << Sim("read-mem", {"25", "25"});
    EXPECT_EQ(Sim("read-mem", {"0", "1"}), "01\n");
    EXPECT_EQ(Sim("read-mem", {"22", "1"}), "03\n") << "record 0 keeps its rate";
    EXPECT_EQ(Profile()["SystemStages"]["PollingRate"].asInt(), 2);

    // The keyboard's own mode key: the next mode of record 1, shown on the lighting tab and kept.
    ASSERT_TRUE(session_->ClickControl("deng_Op_tab"));
    const auto combo = Shown("light_combo_modeSelect");
    ASSERT_TRUE(combo);
    EXPECT_EQ(Sim("press-mode", {}), "keyboard mode 2\n");
    EXPECT_TRUE(WaitUntil([&] { return Profile()["LightInfo"]["SelectItem"].asInt() == 2; }));
    EXPECT_TRUE(WaitUntil([&] {
        const auto now = Shown("light_combo_modeSelect");
        return now && now->text != combo->text;
    })) << "the page still shows "
        << combo->text;

    // Mode 19 (reacts to keys): dark until a key is pressed, then that key lights up.
    EXPECT_EQ(Sim("device-change", {"26", "13"}), "keyboard changed 1 bytes at 0x001a\n");
    ASSERT_TRUE(WaitUntil([&] { return Profile()["LightInfo"]["SelectItem"].asInt() == 19; }));
    const auto key = Shown("key_50");
    const auto windows = session_->UiTree();
    ASSERT_TRUE(key && !windows.empty());
    // The key and the keys around it: the ripple starts at the key and runs outwards within a few frames,
    // faster than a picture of the screen is taken.
    const guitest::ScreenRect around{key->rect.x - key->rect.w, key->rect.y - key->rect.h, 3 * key->rect.w,
                                     3 * key->rect.h};
    const double dark = Brightness(around, windows.front().rect);
    ASSERT_GE(dark, 0);
    double lit = dark;
    EXPECT_TRUE(WaitUntil([&] {
        EXPECT_EQ(Sim("press-key", {"50"}), "keyboard key 50\n");
        return (lit = Brightness(around, windows.front().rect)) > dark + 10;
    })) << "around key 50 stays at "
        << lit << " (before the press " << dark << ")";

    program->Signal(SIGTERM);
    const auto code = program->Wait(15s);
    EXPECT_TRUE(code && *code == 0);
}

}  // namespace
