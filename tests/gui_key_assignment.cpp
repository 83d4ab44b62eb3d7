// A key of the mouse picture reassigned on screen: the key table the simulated mouse is written, the
// profile file and the wire all show the one change.
#include <gtest/gtest.h>
#include <json/value.h>
#include <signal.h>

#include <map>
#include <sstream>
#include <string>

#include "profiles/JsonFile.h"
#include "tests/gui_session.h"

namespace {

namespace fs = std::filesystem;
using guitest::ReadFile;
using guitest::WaitUntil;
using guitest::XSession;
using namespace std::chrono_literals;

class KeySetGuiTest : public guitest::SessionTest {
  protected:
    std::string ReadKeys() const { return session_->Tool({MS_CTL_BINARY, "sim", "read-keys", "mouse"}).out; }
    // Key k's code in the saved profile of the mouse, -1 when no profile holds one.
    int64_t SavedKey(int k) const {
        const fs::path folder = session_->Dir() / "config" / "MouseSorvek" / "mouse";
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(folder, error)) {
            if (entry.path().extension() != ".Json") {
                continue;
            }
            const Json::Value profile = CJsonFile().ReadJsonFile(entry.path().string());
            for (const Json::Value& device : profile["Device"]) {
                const Json::Value& key = device["KeyList"][k]["Assignment"];
                if (key.isIntegral()) {
                    return key.asInt64();
                }
            }
        }
        return -1;
    }
    bool Choose(const std::string& combo, const std::string& row) const {
        return session_->ClickControl(combo) && session_->ClickText(row);
    }
    // The program on the simulated mouse with the wire trace on; null until its mouse page shows.
    std::unique_ptr<guitest::Process> StartOnMouse() {
        auto program =
            session_->StartProgram({"--virtual", "mouse"}, {"MOUSESORVEK_HID_TRACE=" + Trace().string()});
        if (!WaitUntil([&] { return session_->VisibleMainWindows().size() == 1; }) ||
            !session_->WaitForControl("DPI_slider_4")) {  // connected, shown
            ADD_FAILURE() << session_->ProgramErrors(1);
            return nullptr;
        }
        return program;
    }
    // The wheel button made Volume up on the Keys tab, shown on the panel.
    bool WheelToVolumeUp() const {
        return session_->ClickControl("key_Op_tab") && session_->ClickControl("key_2") &&
               Choose("keyset_function_combo", "Media") && Choose("keyset_media_combo", "Volume up") &&
               session_->WaitForControl("keyset_media_combo",
                                        [](const guitest::UiControl& c) { return c.text == "Volume up"; });
    }
    // Every profile file of the mouse with its content.
    std::map<fs::path, std::string> ProfileFiles() const {
        std::map<fs::path, std::string> files;
        std::error_code error;
        for (const auto& entry :
             fs::directory_iterator(session_->Dir() / "config" / "MouseSorvek" / "mouse", error)) {
            files[entry.path()] = ReadFile(entry.path());
        }
        return files;
    }
    // Whether the wire trace shows a key table (command 09) sent.
    bool TableWritten() const {
        std::istringstream lines(ReadFile(Trace()));
        bool written = false;
        for (std::string line; std::getline(lines, line);) {
            written = written || (line.starts_with("W 04 ") && line.substr(11, 2) == "09");
        }
        return written;
    }
    fs::path Trace() const { return session_->Dir() / "wire.trace"; }
};

TEST_F(KeySetGuiTest, WheelButtonToVolumeUp) {
    auto program = StartOnMouse();
    ASSERT_NE(program, nullptr);
    const std::string factory = ReadKeys();
    ASSERT_NE(factory.find("2 100400\n"), std::string::npos) << factory;

    ASSERT_TRUE(WheelToVolumeUp());
    EXPECT_EQ(ReadKeys(), factory) << "kept, not yet written";

    // The forward button changed and cancelled: it keeps its code.
    ASSERT_TRUE(session_->ClickControl("key_3"));
    ASSERT_TRUE(Choose("keyset_function_combo", "Media"));
    ASSERT_TRUE(Choose("keyset_media_combo", "Mute"));
    ASSERT_TRUE(session_->ClickControl("key_butt_keycancel"));
    EXPECT_TRUE(session_->WaitForControl("keyset_function_combo",
                                         [](const guitest::UiControl& c) { return c.text == "Default"; }));

    ASSERT_TRUE(session_->ClickControl("key_butt_prosave"));
    std::string expected = factory;
    expected.replace(expected.find("2 100400"), 8, "2 30e900");
    EXPECT_TRUE(WaitUntil([&] { return ReadKeys() == expected; })) << ReadKeys();
    EXPECT_TRUE(WaitUntil([&] { return SavedKey(2) == 0x30E900; })) << SavedKey(2);
    // Nothing left to apply.
    EXPECT_TRUE(
        session_->WaitForControl("key_butt_prosave", [](const guitest::UiControl& c) { return !c.enabled; }));
    EXPECT_EQ(SavedKey(3), 0x101000);
    EXPECT_TRUE(TableWritten());

    program->Signal(SIGTERM);
    const auto code = program->Wait(15s);
    EXPECT_TRUE(code && *code == 0);
}

// SIGTERM ends the program with a key changed and not applied: nobody is asked, the mouse is sent no
// key table and the profile files stay as they were.
TEST_F(KeySetGuiTest, SigtermWritesNoUnwrittenKey) {
    auto program = StartOnMouse();
    ASSERT_NE(program, nullptr);
    ASSERT_TRUE(WheelToVolumeUp());
    // Apply can be pressed: the change is there and not written.
    ASSERT_TRUE(
        session_->WaitForControl("key_butt_prosave", [](const guitest::UiControl& c) { return c.enabled; }));
    const auto files = ProfileFiles();
    ASSERT_FALSE(files.empty());

    program->Signal(SIGTERM);
    const auto code = program->Wait(15s);
    ASSERT_TRUE(code && *code == 0) << "a question would have held the program: "
                                    << session_->ProgramErrors(1);
    EXPECT_FALSE(TableWritten());
    EXPECT_EQ(ProfileFiles(), files);
}

}  // namespace
