// The lighting tab of the real program under Xvfb, found through "mousesorvekctl ui tree" and driven with
// the pointer and the keyboard: what the user does reaches the simulated mouse's settings record, the
// profile on disk and the picture on the screen.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "profiles/JsonFile.h"
#include "tests/gui_session.h"

namespace {

namespace fs = std::filesystem;
using guitest::ReadFile;
using guitest::WaitUntil;
using guitest::XSession;
using namespace std::chrono_literals;

class LightPanelGuiTest : public guitest::SessionTest {
  protected:
    // Bytes 1-8 of the running program's simulated mouse's settings record: mode, brightness, 4 - speed,
    // direction, multi-colour, red, green, blue.
    std::string Light() const {
        const auto run = session_->Tool({MS_CTL_BINARY, "sim", "read-mem", "mouse", "1", "8"});
        std::string line = run.out;
        line.erase(line.find_last_not_of(" \n") + 1);
        return line;
    }
    bool LightBecomes(const std::string& bytes) const {
        return WaitUntil([&] { return Light() == bytes; });
    }
    // The selected profile's "LightInfo", as the program wrote it.
    Json::Value ProfileLight() const {
        const fs::path folder = session_->Dir() / "config" / "MouseSorvek" / "mouse";
        const Json::Value list = CJsonFile().ReadJsonFile((folder / "ProfileList.ini").string());
        const Json::Value& selected = list["profilelist"][list["profileselect"].asInt()];
        const std::string file = (folder / (selected["profileUUID"].asString() + ".Json")).string();
        return CJsonFile().ReadJsonFile(file)["Device"][0]["LightInfo"];
    }
    bool Key(const std::string& keys) const { return session_->Tool({"xdotool", "key", keys}).code == 0; }
    // Clicks a slider where the given value lies (the model maps the whole width onto the range).
    bool ClickSlider(const std::string& name, int value, int max) const {
        const auto slider = session_->WaitForControl(name);
        if (!slider) {
            return false;
        }
        const int x = slider->rect.x + (slider->rect.w - 1) * value / max;
        const int y = slider->rect.y + slider->rect.h / 2;
        return session_->Tool({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "click", "1"})
                   .code == 0;
    }
};

// (The test name goes into the runtime folder, whose socket path must stay short.)
TEST_F(LightPanelGuiTest, EditsReachMouseProfileAndPicture) {
    auto program = session_->StartProgram({"--virtual", "mouse"});
    ASSERT_TRUE(WaitUntil([&] { return session_->VisibleMainWindows().size() == 1; }));
    // The simulated mouse answers for its memory.
    ASSERT_TRUE(WaitUntil([&] { return Light().size() == 8 * 3 - 1; }))
        << ReadFile(session_->Dir() / "tool.err");
    ASSERT_TRUE(session_->ClickControl("deng_Op_tab"));
    // The page takes the profile's lighting once the mouse's connection is done; an edit before that starts
    // from an empty panel.
    ASSERT_TRUE(session_->WaitForControl("light_combo_modeSelect", [](const guitest::UiControl& c) {
        return guitest::XSession::Usable(c) && !c.text.empty();
    }));
    ASSERT_TRUE(session_->ClickControl("light_combo_modeSelect"));
    ASSERT_TRUE(session_->ClickControl("light_mode_item_5", 1, "ComboDropDown"));  // static
    EXPECT_TRUE(LightBecomes("05 04 02 00 01 ff 00 00")) << Light();

    ASSERT_TRUE(ClickSlider("deng_light_slider", 1, 4));
    EXPECT_TRUE(LightBecomes("05 01 02 00 01 ff 00 00")) << Light();

    ASSERT_TRUE(session_->ClickControl("color_option_5"));  // blue
    EXPECT_TRUE(LightBecomes("05 01 02 00 01 00 00 ff")) << Light();

    // A typed colour, confirmed with Return.
    ASSERT_TRUE(session_->ClickControl("deng_edit_hex"));
    ASSERT_TRUE(Key("ctrl+a"));
    ASSERT_TRUE(session_->Tool({"xdotool", "type", "#00ff00"}).code == 0);
    ASSERT_TRUE(Key("Return"));
    EXPECT_TRUE(LightBecomes("05 01 02 00 01 00 ff 00")) << Light();
    EXPECT_TRUE(WaitUntil([&] {
        const Json::Value light = ProfileLight();
        return light["SelectItem"].asInt() == 5 && light["Light"].asInt() == 1 && light["Red"].asInt() == 0 &&
               light["Green"].asInt() == 255 && light["Blue"].asInt() == 0;
    })) << ProfileLight().toStyledString();

    // The picture's lights in green, at level 1 over the dark page.
    const auto tree = session_->UiTree();
    const guitest::UiWindow* main = guitest::FindWindow(tree, "MainWnd");
    const auto light = guitest::FindControl(tree, "light_4", "MainWnd");
    ASSERT_TRUE(main != nullptr && light);
    const auto [lx, ly] = light->rect.Centre();
    EXPECT_TRUE(WaitUntil([&] {
        const guitest::Screenshot shot = session_->Capture(session_->MainWindow());
        const size_t at = 3 * (static_cast<size_t>(ly - main->rect.y) * static_cast<size_t>(shot.width) +
                               static_cast<size_t>(lx - main->rect.x));
        return at + 2 < shot.rgb.size() && shot.rgb[at + 1] > 2 * shot.rgb[at] &&
               shot.rgb[at + 1] > 2 * shot.rgb[at + 2];
    })) << "light_4 is not green on the screen";

    // The palette from the keyboard: End takes the value to black.
    ASSERT_TRUE(session_->ClickControl("deng_Color_Pallet"));
    EXPECT_TRUE(WaitUntil([&] {
        return Light().substr(0, 14) == "05 01 02 00 01" && Light() != "05 01 02 00 01 00 ff 00";
    })) << Light();
    ASSERT_TRUE(Key("End"));
    EXPECT_TRUE(LightBecomes("05 01 02 00 01 00 00 00")) << Light();

    program->Signal(SIGTERM);
    const auto code = program->Wait(15s);
    EXPECT_TRUE(code && *code == 0);
}

}  // namespace
