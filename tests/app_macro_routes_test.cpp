// The macro tab of the real main window, driven as a user does, against the simulated mouse: every edit
// is saved and the mouse's macro memory then holds what the list says.
#include <gmock/gmock.h>

#include <map>

#include "app/MessageKeys.h"
#include "macro/MacroImage.h"
#include "macro/MacroStore.h"
#include "panels/KeySetControlUI.h"
#include "panels/MacroControlUI.h"
#include "tests/app_routes_fixture.h"
#include "ui/List.h"
#include "ui/PaintManager.h"

namespace {

using namespace windowtest;
using ::testing::ElementsAre;
using Area = sim::Firmware::Area;
using Code = std::array<uint8_t, 3>;

// Drives the macro tab as a user does and checks three things after each edit: what the panel
// shows, the macro files in the mouse's user folder as read back through MacroStore, and the macro
// memory and key table the simulated firmware received. MacroRoutesTest connects with spec_, so a
// test that changes the spec must do so before calling Open. Saved reads a macro's events by its
// position in the stored list, and ExpectMacroMemoryFollowsTheList builds the expected block from
// the same folder, so both follow what was saved rather than what the panel holds. A delay entry
// is taken only when focus leaves it, which is why TypeDelay clears the focus after setting the
// text.
class MacroRoutesTest : public RoutesTest {
  protected:
    void Open() {
        // spec_ is read here, so changes to it made after Open have no effect on the connection.
        Connect(spec_);
        Find("macro_Op_tab")->Click();
        macros_ = mouse->MacroPanel();
        ASSERT_NE(macros_, nullptr);
    }
    std::string Folder() const { return mouse->UserFolder(); }
    macro::MacroStore Store() const { return macro::MacroStore(Folder()); }
    std::vector<macro::MacroEvent> Saved(size_t macro) const {
        // at() throws std::out_of_range for a position the list does not have, which fails the
        // test instead of reading past the list.
        return Store().ReadEvents(Store().ReadList().at(macro).identity);
    }
    // The mouse's macro memory begins with the block of the folder's list (a longer one written before
    // leaves its tail behind it, as a real area would).
    void ExpectMacroMemoryFollowsTheList() const {
        // The block is built with a limit of 2048 bytes and must succeed. Only the block's length
        // of the written area is compared, since the area may be longer.
        const macro::BuiltImage block = macro::BuildMacroBlock(Folder(), 2048);
        ASSERT_EQ(block.result, 0);
        const Bytes area = firmware->WrittenArea(Area::kMacro);
        ASSERT_GE(area.size(), block.bytes.size());
        EXPECT_EQ(Bytes(area.begin(), area.begin() + static_cast<std::ptrdiff_t>(block.bytes.size())),
                  block.bytes);
    }
    ui::Control* Row(int index) const {
        auto* list = dynamic_cast<ui::List*>(window->FindControl("macro_action_list"));
        // Returns null when no list is found or the list has no row at that index.
        return list != nullptr ? list->GetItemAt(index) : nullptr;
    }
    std::string Delay(int row) const {
        return ui::PaintManager::FindSubControl(Row(row), CMacroControlUI::kDelayEdit)->GetText();
    }
    void TypeDelay(int row, const std::string& text) {
        // The edit is looked up by the name "macro_delay", while Delay reads through kDelayEdit.
        auto* edit = dynamic_cast<ui::Edit*>(ui::PaintManager::FindSubControl(Row(row), "macro_delay"));
        ASSERT_NE(edit, nullptr);
        // Focus is set, the text is changed, and then the focus is cleared. Clearing the focus is
        // what ends the entry and lets the panel take the delay.
        edit->SetFocus();
        edit->SetText(text);
        window->GetPaintManager().SetFocus(nullptr);
    }
    // Falls back to the id itself when the resources have no text for it.
    std::string Text(const char* id) const { return resources.GetText(id).value_or(id); }
    // Every file of the mouse's folder with its content.
    std::map<std::string, std::string> Files() const {
        // Not recursive: only files directly in the folder, keyed by file name. Comparing two
        // snapshots tells whether anything in the folder changed.
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::directory_iterator(Folder())) {
            files[entry.path().filename().string()] = CJsonFile().ReadTextFile(entry.path().string());
        }
        return files;
    }
    void SetKeys(const std::vector<Code>& codes) {
        // Only the first codes.size() keys are replaced. The profile is saved and then loaded
        // again, so the keys the panel holds come from the written file.
        std::vector<KeyAssignment> keys = mouse->Keys();
        for (size_t k = 0; k < codes.size(); ++k) {
            keys[k].assignment = codes[k];
        }
        mouse->Profile().SetKeyList(keys);
        mouse->SaveProfile();
        mouse->LoadProfile();
    }

    // Each test gets a fresh spec that it may change before Open.
    sim::DeviceSpec spec_ = sim::MakeDeviceSpec(DeviceKind::Mouse);
    CMacroControlUI* macros_ = nullptr;
};

TEST_F(MacroRoutesTest, EditsAreSavedAtOnceAndTheMouseTakesEveryOne) {
    Open();
    EXPECT_FALSE(Find("macro_action_layout")->IsEnabled()) << "no macro yet";
    Find("macro_btn_name_add")->Click();
    EXPECT_EQ(macros_->MacroNames(), std::vector<std::string>{"macro_1"});
    EXPECT_EQ(macros_->SelectedMacro(), 0);
    EXPECT_TRUE(Find("macro_action_layout")->IsEnabled());
    ExpectMacroMemoryFollowsTheList();  // the empty macro is in the mouse at once

    // A value of 300 typed in the move field is held at 255. The saved event is type 4, value 255,
    // not a press, with the delay of 50 that a new row gets.
    Find<ui::Edit>("mouse_x_right_edit")->SetText("300");
    Find("macro_inset_moverightkey_btn")->Click();
    EXPECT_EQ(Find("mouse_x_right_edit")->GetText(), "255");
    EXPECT_EQ(Saved(0), (std::vector<macro::MacroEvent>{{4, 255, false, 50}}));

    // The action menu opens on a row; a click goes in after it as a press and a release.
    Row(0)->Activate();
    ASSERT_TRUE(desktop.MenuOpen());
    const Bytes keysBefore = firmware->KeyAssignments();
    firmware->ClearTranscript();
    // left_click adds a press and then a release after row 0, and the selection ends on the
    // release at row 2.
    ASSERT_TRUE(desktop.Choose("left_click"));
    EXPECT_EQ(Saved(0),
              (std::vector<macro::MacroEvent>{{4, 255, false, 50}, {1, 1, true, 50}, {1, 1, false, 50}}));
    ExpectMacroMemoryFollowsTheList();
    EXPECT_EQ(firmware->KeyAssignments(), keysBefore) << "a macro save sends no key table";
    // Only an info read and a begin, 0x15, end sequence are sent, and the key table stays as it
    // was.
    EXPECT_THAT(Commands(), ElementsAre(kInfo, kBegin, 0x15, kEnd));
    EXPECT_EQ(macros_->SelectedRow(), 2);

    // Delays as typed: above the longest wait limited to it, empty as 0, leading zeros gone; shown so.
    TypeDelay(0, "70000");
    TypeDelay(1, "");
    TypeDelay(2, "007");
    EXPECT_EQ(Delay(0), "65535");
    EXPECT_EQ(Delay(1), "0");
    EXPECT_EQ(Delay(2), "7");
    EXPECT_EQ(Saved(0),
              (std::vector<macro::MacroEvent>{{4, 255, false, 65535}, {1, 1, true, 0}, {1, 1, false, 7}}));
    ExpectMacroMemoryFollowsTheList();

    // Rows move and go; the first row does not move up.
    macros_->SelectMacro(0);
    dynamic_cast<ui::List*>(Find("macro_action_list"))->SelectItem(0, false, false);
    Find("macro_btn_up")->Click();
    EXPECT_EQ(Saved(0).front().type, 4);
    Find("macro_btn_downbottom")->Click();
    EXPECT_EQ(Saved(0).back().type, 4);
    Find("macro_btn_delete")->Click();
    EXPECT_EQ(Saved(0), (std::vector<macro::MacroEvent>{{1, 1, true, 0}, {1, 1, false, 7}}));
    Find("macro_btn_deleteall")->Click();
    EXPECT_TRUE(Saved(0).empty());
    ExpectMacroMemoryFollowsTheList();
}

// Picking another macro takes the focus from a delay being typed before the new macro shows: the delay
// goes to the macro it was typed in, and the other macro's file stays as it was.
TEST_F(MacroRoutesTest, ADelayTypedBeforePickingAnotherMacroStaysWithItsMacro) {
    Open();
    Find("macro_btn_name_add")->Click();
    Find("macro_inset_moveleftkey_btn")->Click();
    Find("macro_btn_name_add")->Click();
    Find("macro_inset_moveupkey_btn")->Click();
    // The second macro is shown, and its row 0 is the upward move. 321 is typed into its delay
    // without leaving the entry.
    auto* edit = dynamic_cast<ui::Edit*>(ui::PaintManager::FindSubControl(Row(0), "macro_delay"));
    ASSERT_NE(edit, nullptr);
    edit->SetFocus();
    edit->SetText("321");
    // Selecting macro_1 this way must first commit 321 to macro_2. After that, Saved(1) holds 321
    // and Saved(0) keeps its delay of 50.
    dynamic_cast<ui::List*>(Find("macro_name_list"))->SelectItem(0, true, true);  // as a click on macro_1
    EXPECT_EQ(Saved(1), (std::vector<macro::MacroEvent>{{5, 1, true, 321}}));
    EXPECT_EQ(Saved(0), (std::vector<macro::MacroEvent>{{4, 1, true, 50}}));
    EXPECT_EQ(Delay(0), "50") << "macro_1 is shown";
}

TEST_F(MacroRoutesTest, ARowWithoutAnEventIsLeftOutAndTheRowsAfterItAreKept) {
    Open();
    Find("macro_btn_name_add")->Click();
    Find("macro_inset_moveleftkey_btn")->Click();
    Find("macro_inset_moveupkey_btn")->Click();
    auto* list = dynamic_cast<ui::List*>(Find("macro_action_list"));
    // A row that carries the row name but no event is inserted at the top. Saving skips it and
    // keeps both moves after it, in order.
    auto empty = std::make_unique<ui::ListContainerElement>();
    empty->SetName(CMacroControlUI::kRowName);
    list->AddAt(std::move(empty), 0);
    Find("macro_btn_save")->Click();
    EXPECT_EQ(Saved(0), (std::vector<macro::MacroEvent>{{4, 1, true, 50}, {5, 1, true, 50}}));
}

TEST_F(MacroRoutesTest, PressesWithoutAReleaseAreMarked) {
    Open();
    Find("macro_btn_name_add")->Click();
    Find("macro_inset_moveleftkey_btn")->Click();
    Row(0)->Activate();
    // A right press after the move has no release yet, so the hint shows and the press row's
    // second cell shows the unreleased mark. The move row shows its value 1, not the mark. A right
    // release added after the press hides the hint again.
    ASSERT_TRUE(desktop.Choose("right_down"));
    EXPECT_TRUE(Find("macro_unreleased_hint")->IsVisible());
    EXPECT_EQ(dynamic_cast<ui::Container*>(Row(1))->GetItemAt(1)->GetText(), Text("macro_unreleased_mark"));
    EXPECT_EQ(dynamic_cast<ui::Container*>(Row(0))->GetItemAt(1)->GetText(), "1") << "a move is no press";
    Row(1)->Activate();
    ASSERT_TRUE(desktop.Choose("right_up"));
    EXPECT_FALSE(Find("macro_unreleased_hint")->IsVisible());
}

TEST_F(MacroRoutesTest, DeletingAMacroKeepsEveryProfilesKeysOnTheirMacros) {
    Open();
    for (int i = 0; i < 3; ++i) {
        Find("macro_btn_name_add")->Click();
        Find("macro_inset_moveleftkey_btn")->Click();
    }
    // The shown profile plays macros 3 and 2 on keys 0 and 1; another profile plays 3 and 1.
    SetKeys({{0x70, 2, 0}, {0x70, 1, 0}});
    Json::Value other = CJsonFile().ReadJsonFile(mouse->ProfilePath());
    other["profileUUID"] = "other";
    // Assignments in the profile file pack the three code bytes into one number, so 0x700200 is
    // {0x70, 2, 0}, which is macro_3. 0x710003 has 0 as its second byte.
    other["Device"][0]["KeyList"][0]["Assignment"] = 0x700200;
    other["Device"][0]["KeyList"][1]["Assignment"] = 0x710003;
    ASSERT_EQ(CJsonFile().WriteJsonFile(other, Folder() + "other.Json"), 0);
    Json::Value list = CJsonFile().ReadJsonFile(Folder() + "ProfileList.ini");
    Json::Value entry(Json::objectValue);
    entry["profilename"] = "other";
    entry["profileUUID"] = "other";
    list["profilelist"].append(entry);
    ASSERT_EQ(CJsonFile().WriteJsonFile(list, Folder() + "ProfileList.ini"), 0);
    // The file of the macro at position 1, macro_2, is named by its identity plus ".mac".
    const std::string removedFile = Folder() + Store().ReadList()[1].identity + ".mac";

    // Asked twice (it is on a key); a refusal of the second question changes nothing.
    macros_->SelectMacro(1);
    const auto before = Files();
    // The first answer confirms the delete and the second, asked because the macro is on a key,
    // cancels it. Both questions are shown and no file changes.
    boxes_->answers = {"confirm_btn", "cancel_btn"};
    Find("macro_btn_name_sub")->Click();
    EXPECT_THAT(boxes_->shown,
                ElementsAre(Text(app::kMessageDeleteMacro), Text(app::kMessageDeleteAssignedMacro)));
    EXPECT_EQ(Files(), before);

    boxes_->answers = {"confirm_btn", "confirm_btn"};
    Find("macro_btn_name_sub")->Click();
    // Once macro_2 is deleted, macro_3 moves to position 1. Key 0 then holds {0x70, 1, 0}, key 1,
    // which played macro_2, goes back to its default, and the other profile's first key becomes
    // 0x700100 as well.
    EXPECT_EQ(macros_->MacroNames(), (std::vector<std::string>{"macro_1", "macro_3"}));
    EXPECT_FALSE(fs::exists(removedFile));
    const std::vector<KeyAssignment>& keys = mouse->Keys();
    EXPECT_EQ(keys[0].assignment, (Code{0x70, 1, 0})) << "still macro_3";
    EXPECT_EQ(keys[1].assignment, keys[1].defaultAssignment) << "its macro is gone";
    const Json::Value shown = Profile()["KeyList"];
    EXPECT_EQ(shown[0]["Assignment"].asInt(), 0x700100);
    const Json::Value otherNow = CJsonFile().ReadJsonFile(Folder() + "other.Json")["Device"][0]["KeyList"];
    EXPECT_EQ(otherNow[0]["Assignment"].asInt(), 0x700100);
    EXPECT_EQ(otherNow[1]["Assignment"].asInt(), 0x710003) << "macro_1 stays macro 0";
    // The mouse plays the new numbers: macros and key table both written, and the keys count as written.
    ExpectMacroMemoryFollowsTheList();
    const Bytes table = firmware->KeyAssignments();
    EXPECT_THAT(Bytes(table.begin(), table.begin() + 3), ElementsAre(0x70, 0x01, 0x00));
    // The key table written to the mouse starts with the renumbered code, so no keys are left
    // marked as unwritten.
    EXPECT_FALSE(mouse->HasUnwrittenKeys());
}

TEST_F(MacroRoutesTest, ImportTakesOnlyMacroFilesAndExportWritesTheSelectedMacro) {
    Open();
    Find("macro_btn_name_add")->Click();
    const fs::path bad = dir_ / "bad.mac";
    // Type 99 is not an event the import knows, so the whole file is refused: no file changes, one
    // message is shown and no command is sent.
    std::ofstream(bad)
        << R"({"Events": [{"Type": 10, "Button": 4, "Action": "down", "Delay": "1"}, {"Type": 99}]})";
    desktop.openPath = bad.string();
    const auto before = Files();
    firmware->ClearTranscript();
    Find("macro_btn_import")->Click();
    EXPECT_EQ(Files(), before);
    EXPECT_THAT(boxes_->shown, ElementsAre(Text("macro_import_unknown_event")));
    EXPECT_TRUE(Commands().empty());

    const fs::path good = dir_ / "good.mac";
    // The imported macro is listed under the next default name, macro_2, not the file's "x", and
    // becomes the selected one. The "Delay" strings become numbers, and "down" and "up" become a
    // press and a release.
    std::ofstream(good) << R"({"MacroName": "x", "Guid": "../x",
        "Events": [{"Type": 10, "Button": 4, "Action": "down", "Delay": "120"},
                   {"Type": 10, "Button": 4, "Action": "up", "Delay": "0"}]})";
    desktop.openPath = good.string();
    Find("macro_btn_import")->Click();
    EXPECT_EQ(macros_->MacroNames(), (std::vector<std::string>{"macro_1", "macro_2"}));
    EXPECT_EQ(macros_->SelectedMacro(), 1);
    EXPECT_EQ(Saved(1), (std::vector<macro::MacroEvent>{{10, 4, true, 120}, {10, 4, false, 0}}));
    ExpectMacroMemoryFollowsTheList();
    // The keys' macro combo offers the imported macro too.
    EXPECT_EQ(dynamic_cast<ui::Combo*>(Find("keyset_macro_combo"))->GetCount(), 2) << "offered to the keys";

    const fs::path out = dir_ / "out.mac";
    desktop.savePath = out.string();
    // Export suggests the macro's name plus ".mac" and writes events that read back equal to the
    // saved ones.
    Find("macro_btn_export")->Click();
    EXPECT_EQ(desktop.lastOptions.suggestedName, "macro_2.mac");
    EXPECT_EQ(macro::ReadImportFile(out.string()).events, Saved(1));
}

TEST_F(MacroRoutesTest, AListTooLargeForTheMouseIsNamedAndNotSent) {
    // A 128-byte macro area makes the imported list too large for the mouse.
    spec_.macroAreaSize = 128;
    spec_.deviceInfo[6] = 1;
    Open();
    std::string events;
    // Forty identical release events, each with a delay of 5.
    for (int i = 0; i < 40; ++i) {
        events +=
            std::string(i == 0 ? "" : ",") + R"({"Type": 4, "Button": 3, "Action": "up", "Delay": "5"})";
    }
    const fs::path file = dir_ / "long.mac";
    std::ofstream(file) << R"({"Events": [)" + events + "]}";
    desktop.openPath = file.string();
    Find("macro_btn_import")->Click();
    // 16 + 6 + 160 = 182 bytes: 54 over, (54 / 4) + 1 = 14.
    ASSERT_EQ(boxes_->shown.size(), 1u);
    // The message names the 14, the macro area stays unwritten, and the capacity text names the
    // 182 bytes and macro_1.
    EXPECT_NE(boxes_->shown[0].find("14"), std::string::npos) << boxes_->shown[0];
    EXPECT_TRUE(firmware->WrittenArea(Area::kMacro).empty());
    const std::string capacity = Find("macro_capacity_text")->GetText();
    EXPECT_NE(capacity.find("182"), std::string::npos) << capacity;
    EXPECT_NE(capacity.find("macro_1"), std::string::npos) << capacity;
}

TEST_F(MacroRoutesTest, RenameRefusesATakenNameAndTheKeysShowTheNewOne) {
    Open();
    Find("macro_btn_name_add")->Click();
    Find("macro_btn_name_add")->Click();
    macros_->SelectMacro(0);
    // "MACRO_1" differs from macro_1 only in case and is refused as taken, even though macro_1 is
    // the very macro being renamed.
    Find<ui::Edit>("macro_edit_macroname")->SetText("MACRO_1");
    Find("macro_btn_name_edit")->Click();
    EXPECT_THAT(boxes_->shown, ElementsAre(Text(app::kMessageNameTaken)));
    Find<ui::Edit>("macro_edit_macroname")->SetText("Jump");
    // "Jump" is stored in the list and shown in the keys' macro combo, and the name entry is
    // emptied.
    Find("macro_btn_name_edit")->Click();
    EXPECT_EQ(Store().ReadList()[0].name, "Jump");
    EXPECT_EQ(dynamic_cast<ui::Combo*>(Find("keyset_macro_combo"))->GetItemAt(0)->GetText(), "Jump");
    EXPECT_EQ(Find("macro_edit_macroname")->GetText(), "");
}

}  // namespace
