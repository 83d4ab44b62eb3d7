// A macro made on screen and put on a key: the simulated mouse's macro memory holds the block of the
// user's macro folder, and a macro deleted before it leaves the key on the same macro.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "tests/gui_session.h"

namespace {

namespace fs = std::filesystem;
using guitest::WaitUntil;
using namespace std::chrono_literals;

class MacroGuiTest : public guitest::SessionTest {
  protected:
    std::string Tool(const std::vector<std::string>& args) const {
        std::vector<std::string> argv{MS_CTL_BINARY};
        argv.insert(argv.end(), args.begin(), args.end());
        return session_->Tool(argv).out;
    }
    std::string MacroArea() const { return Tool({"sim", "read-area", "mouse", "macro"}); }
    std::string Block() const {
        const fs::path folder = session_->Dir() / "config" / "MouseSorvek" / "mouse";
        return Tool({"debug", "macro-block", folder.string(), "2048"});
    }
    size_t Rows() const {
        size_t rows = 0;
        for (const auto& window : session_->UiTree()) {
            for (const auto& control : window.controls) {
                rows += control.name == "macro_action" && control.visible ? 1 : 0;
            }
        }
        return rows;
    }
    bool Choose(const std::string& combo, const std::string& row) const {
        return session_->ClickControl(combo) && session_->ClickText(row);
    }
    // The key table holds this code for key 3 (the forward button, slot 3).
    bool Key3Is(const std::string& code) const {
        return WaitUntil([&] {
            return Tool({"sim", "read-keys", "mouse"}).find("3 " + code + "\n") != std::string::npos;
        });
    }
};

TEST_F(MacroGuiTest, AMacroMadeOnScreenPlaysFromTheForwardButton) {
    auto program = session_->StartProgram({"--virtual", "mouse"});
    ASSERT_TRUE(session_->WaitForControl("DPI_slider_4")) << session_->ProgramErrors(1);
    ASSERT_TRUE(session_->ClickControl("macro_Op_tab"));
    // macro_1 stays empty; macro_2 gets a move and a left click from the action menu.
    ASSERT_TRUE(session_->ClickControl("macro_btn_name_add"));
    ASSERT_TRUE(session_->WaitForControl("macro_inset_moverightkey_btn"));
    ASSERT_TRUE(session_->ClickControl("macro_btn_name_add"));
    ASSERT_TRUE(session_->ClickControl("macro_inset_moverightkey_btn"));
    ASSERT_TRUE(WaitUntil([&] { return Rows() == 1; }));
    const auto row = session_->WaitForControl("macro_action");
    ASSERT_TRUE(row);
    const auto [x, y] = row->rect.Centre();
    session_->Tool({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "click", "--repeat", "2",
                    "--delay", "60", "1"});
    ASSERT_TRUE(session_->ClickControl("left_click", 1, "Menu"));
    ASSERT_TRUE(WaitUntil([&] { return Rows() == 3; })) << Rows();
    EXPECT_TRUE(WaitUntil([&] { return MacroArea() == Block(); })) << MacroArea() << "\n" << Block();
    EXPECT_NE(Block().find("0300"), std::string::npos) << "three events in the second macro: " << Block();

    ASSERT_TRUE(session_->ClickControl("key_Op_tab"));
    ASSERT_TRUE(session_->ClickControl("key_3"));
    ASSERT_TRUE(Choose("keyset_function_combo", "Macro"));
    ASSERT_TRUE(Choose("keyset_macro_combo", "macro_2"));
    ASSERT_TRUE(session_->ClickControl("key_butt_prosave"));
    EXPECT_TRUE(Key3Is("700100"));

    // macro_1 goes: the forward button keeps playing macro_2, now macro 0, and the mouse knows both.
    ASSERT_TRUE(session_->ClickControl("macro_Op_tab"));
    ASSERT_TRUE(session_->ClickText("macro_1", "MainWnd"));
    ASSERT_TRUE(session_->ClickControl("macro_btn_name_sub"));
    ASSERT_TRUE(session_->ClickControl("confirm_btn", 1, "MsgWnd"));
    EXPECT_TRUE(Key3Is("700000"));
    EXPECT_TRUE(WaitUntil([&] { return MacroArea().starts_with(Block().substr(0, Block().size() - 1)); }))
        << MacroArea() << "\n"
        << Block();

    program->Signal(SIGTERM);
    const auto code = program->Wait(15s);
    EXPECT_TRUE(code && *code == 0);
}

}  // namespace
