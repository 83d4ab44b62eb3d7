// What the user does on the mouse page of the real main window, and what reaches the simulated mouse.
#include <gmock/gmock.h>

#include <algorithm>
#include <deque>
#include <sstream>
#include <vector>

#include <fmt/format.h>

#include "app/LanguageList.h"
#include "app/LanguageManager.h"
#include "app/MessageKeys.h"
#include "app/SavedLanguage.h"
#include "device/MouseKeys.h"
#include "panels/DeviceProfileUI.h"
#include "panels/KeyButtons.h"
#include "panels/MpDevicePowerUI.h"
#include "profiles/JsonFile.h"
#include "sim/DeviceSpec.h"
#include "tests/app_routes_fixture.h"
#include "tests/ctl_runner.h"
#include "ui/Button.h"
#include "ui/Edit.h"
#include "ui/List.h"
#include "ui/Messages.h"
#include "ui/Slider.h"

namespace {

using namespace windowtest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Command bytes of one settings write: begin, two memory writes, end. Commands() collects byte 3
// of each report in the transcript.
const Bytes kSettingsWrite{kBegin, kWriteMem, kWriteMem, kEnd};

// The slider writes once, when the drag ends. Typed values and the polling option write at once,
// each exactly once.
TEST_F(RoutesTest, ResolutionAndPollingChangesAreWrittenAtOnce) {
    Connect();
    auto* slider = Find<ui::Slider>("DPI_slider_1");
    slider->BeginDrag();
    slider->DragTo(61);
    EXPECT_EQ(Find("DPI_edit_1")->GetText(), "6400") << "the edit follows the moving slider";
    EXPECT_THAT(Commands(), IsEmpty()) << "nothing is written while the slider moves";
    slider->EndDrag();
    EXPECT_EQ(Commands(), kSettingsWrite);
    // Stage n sits at byte 15 + n of the record, so stage 1's value 61 is at byte 16; the profile
    // file keeps the same value.
    EXPECT_EQ(Record()[15 + 1], 61);
    EXPECT_EQ(Profile()["DPIStages"]["StageDPIs"][1]["StageDPIX"].asInt(), 61);

    struct Case {
        const char* what;
        std::function<void()> act;
        size_t byte;
        int value;
    };
    // Typed values out of range are clamped: 50 becomes 0 and 20000 becomes 91, both in stage 0's
    // byte 15. The polling option's index goes to byte 14.
    const std::vector<Case> cases = {
        {"typed resolution", [&] { Type("DPI_edit_2", "6600"); }, 15 + 2, 62},
        {"typed below the lowest", [&] { Type("DPI_edit_0", "50"); }, 15 + 0, 0},
        {"typed above the highest", [&] { Type("DPI_edit_0", "20000"); }, 15 + 0, 91},
        {"polling option", [&] { Find<ui::Option>("polling_rate_option_1")->Selected(true); }, 14, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared per case, so each change must produce exactly one settings write.
        firmware->ClearTranscript();
        c.act();
        EXPECT_EQ(Commands(), kSettingsWrite);
        EXPECT_EQ(Record()[c.byte], c.value);
    }
    // Selecting option 1 left the others of its group unselected.
    EXPECT_TRUE(Find<ui::Option>("polling_rate_option_1")->IsSelected());
    EXPECT_FALSE(Find<ui::Option>("polling_rate_option_3")->IsSelected());
}

// Switching off stages 0 to 3 leaves stage 4 as the only one on. Its check is then disabled, and a
// direct attempt to clear it leaves the check, the stage and the mouse unchanged.
TEST_F(RoutesTest, TheLastStageLeftOnCannotBeSwitchedOff) {
    Connect();
    for (int n = 0; n < 4; ++n) {
        Find<ui::Option>("DPI_enable_check_" + std::to_string(n))->Selected(false);
    }
    EXPECT_EQ(mouse->Stages()[3].enabled, 0);
    auto* last = Find<ui::Option>("DPI_enable_check_4");
    EXPECT_FALSE(last->IsEnabled());
    firmware->ClearTranscript();
    last->Selected(false);  // as a keyboard toggle would, past the disabled look
    EXPECT_TRUE(last->IsSelected()) << "the check shows the stage still on";
    EXPECT_EQ(mouse->Stages()[4].enabled, 1);
    EXPECT_THAT(Commands(), IsEmpty());
}

// Speed, page scrolling and double-click time send nothing to the mouse; they go into the pointer
// words and the profile.
TEST_F(RoutesTest, PointerSettingsStayInTheProfile) {
    Connect();
    Find<ui::Slider>("pointer_speed_slider")->SetValueAsUser(15);
    Find<ui::Option>("scrolls_page_check")->Selected(!Find<ui::Option>("scrolls_page_check")->IsSelected());
    Find<ui::Slider>("double_click_slider")->SetValueAsUser(700);
    EXPECT_THAT(Commands(), IsEmpty());
    const auto words = mouse->PointerWords();
    // Double-click time fills the low 16 bits and speed the bits above: 700 | 15 << 16 = 700 +
    // 983040 = 983740.
    EXPECT_EQ(words[0], 700 | 15 << 16);
    const Json::Value saved = Profile()["SystemStages"];
    EXPECT_EQ(saved["MouseSpeed"].asInt(), 15);
    EXPECT_EQ(saved["DoubleClickTime"].asInt(), 700);
    // The check is flipped from whatever state it had, so only the saved value's being non-zero is
    // compared with it.
    EXPECT_EQ(saved["ScorllPage"].asInt() != 0, Find<ui::Option>("scrolls_page_check")->IsSelected());
}

// Adding a profile gives the combo two entries. Picking entry 0 sends nothing until
// kProfileSwitchDelayMs has passed in full, then sends the whole profile once.
TEST_F(RoutesTest, ProfilePickIsAppliedWholeAfterTheDelay) {
    Connect();
    ProfileButton("device_add_btn")->Click();
    ASSERT_EQ(Find<ui::Combo>("device_profile_combo")->GetCount(), 2);
    firmware->ClearTranscript();

    Find<ui::Combo>("device_profile_combo")->SelectItem(0);
    loop.Advance(app::DeviceRoutes::kProfileSwitchDelayMs - 1);
    EXPECT_THAT(Commands(), IsEmpty()) << "picking waits for the user to settle";
    loop.Advance(1);
    // Settings, the macro area's size (there are no macros to send), the key table.
    EXPECT_THAT(Commands(),
                ElementsAre(kBegin, kWriteMem, kWriteMem, kEnd, kInfo, kInfo, kBegin, kWriteKeys, kEnd));
    // The panel's current id and the mouse's profile base name agree, and the profile path
    // contains that id.
    EXPECT_EQ(panel->GetCurrentProfileId(), mouse->GetProfileBaseName());
    EXPECT_EQ(mouse->ProfilePath().find(panel->GetCurrentProfileId()) != std::string::npos, true);
    firmware->ClearTranscript();
    loop.Advance(app::DeviceRoutes::kProfileSwitchDelayMs * 3);
    EXPECT_THAT(Commands(), IsEmpty()) << "the timer fires once";
}

// Add, copy and import land on the new profile: the combo, the list file and the mouse take it at once,
// as a pick in the combo would, so that after a restart the page and the mouse agree.
TEST_F(RoutesTest, NewProfilesAreSelectedAndAppliedAtOnce) {
    Connect();
    // The import file is a copy of the current profile with stage 0 set to 33, which the import
    // case expects the mouse to get.
    Json::Value source = CJsonFile().ReadJsonFile(mouse->ProfilePath());
    source["Device"][0]["DPIStages"]["StageDPIs"][0]["StageDPIX"] = 33;
    const std::string imported = (dir_ / "imported.json").string();
    ASSERT_EQ(CJsonFile().WriteJsonFile(source, imported), 0);
    desktop.openPath = imported;
    struct Case {
        const char* button;
        int stageBefore;  // set on the profile shown before the click
        int stageAfter;   // what the mouse then has
    };
    // stageBefore goes onto the shown profile just before the click. Add ignores it and gives 6,
    // copy carries 20 over, and import takes 33 from the file instead of 50.
    const Case cases[] = {
        {"device_add_btn", 40, 6},  // the shipped first stage
        {"device_copy_btn", 20, 20},
        {"device_import_btn", 50, 33},
    };
    auto* combo = Find<ui::Combo>("device_profile_combo");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        Find<ui::Slider>("DPI_slider_0")->SetValueAsUser(c.stageBefore);
        const std::string before = mouse->GetProfileBaseName();
        firmware->ClearTranscript();
        ProfileButton(c.button)->Click();

        // Each new profile is appended, so it is the combo's last entry. The list file holds each
        // entry's profileUUID and, in profileselect, the chosen index.
        const int last = combo->GetCount() - 1;
        const Json::Value list = CJsonFile().ReadJsonFile(panel->GetProfileFolder() + "ProfileList.ini");
        const std::string id = list["profilelist"][last]["profileUUID"].asString();
        EXPECT_NE(id, before);
        EXPECT_EQ(combo->GetCurSel(), last);
        EXPECT_EQ(Find("device_profile_name_edit")->GetText(), combo->GetItemAt(last)->GetText());
        EXPECT_EQ(list["profileselect"].asInt(), last);
        EXPECT_EQ(panel->GetCurrentProfileId(), id);
        EXPECT_EQ(mouse->GetProfileBaseName(), id);
        // The same sequence as a delayed pick, sent at once here; the later wait proves no pending
        // timer sends it again.
        EXPECT_THAT(Commands(),
                    ElementsAre(kBegin, kWriteMem, kWriteMem, kEnd, kInfo, kInfo, kBegin, kWriteKeys, kEnd));
        EXPECT_EQ(Record()[15], c.stageAfter);
        EXPECT_EQ(mouse->Stages()[0].dpiX, c.stageAfter);
        firmware->ClearTranscript();
        loop.Advance(app::DeviceRoutes::kProfileSwitchDelayMs * 2);
        EXPECT_THAT(Commands(), IsEmpty()) << "applied once";
    }
    // None of the three clicks opened a message box.
    EXPECT_THAT(boxes_->shown, IsEmpty());
}

// A mouse whose key table could not be read at connection keeps its key assignments: restoring the
// defaults writes the settings but no key table, and says the keys were not written.
TEST_F(RoutesTest, KeyTableTheMouseNeverGaveIsNotWritten) {
    // Injected before the mouse is attached, so the key table read during connection fails.
    faultsAtConnection = {sim::Fault::Status(0xFF, kReadKeys)};
    Connect();
    const Bytes keys = firmware->KeyAssignments();
    // The first answer confirms the restore, and the second closes the write-failure message that
    // follows.
    boxes_->answers = {"confirm_btn", "confirm_btn"};
    Find("default_btn")->Click();
    // The key table is asked for again and fails again, so only the settings are written and the
    // mouse's keys stay as they were.
    EXPECT_THAT(Commands(), ElementsAre(kInfo, kBegin, kReadKeys, kEnd, kBegin, kWriteMem, kWriteMem, kEnd));
    EXPECT_EQ(firmware->KeyAssignments(), keys);
    EXPECT_EQ(Record()[15], 6) << "the settings are written";
    ASSERT_EQ(boxes_->shown.size(), 2u);
    EXPECT_EQ(boxes_->shown[1], resources.GetText(app::kMessageDeviceWriteFailed).value());

    // Once the mouse answers, the table is read and the keys go out on it.
    firmware->ClearFaults();
    firmware->ClearTranscript();
    boxes_->answers = {"confirm_btn"};
    Find("default_btn")->Click();
    // With the read now answered, the key table goes out before the settings. Only the
    // confirmation box opens, so the count rises from 2 to 3.
    EXPECT_EQ(Commands(), (Bytes{kInfo, kBegin, kReadKeys, kEnd, kBegin, kWriteKeys, kEnd, kBegin, kWriteMem,
                                 kWriteMem, kEnd}));
    const Bytes written = firmware->KeyAssignments();
    EXPECT_THAT(Bytes(written.begin(), written.begin() + 3), ElementsAre(0x10, 0x01, 0x00));
    EXPECT_EQ(boxes_->shown.size(), 3u);
}

// Cancelling the restore sends nothing. Confirming sends info, the key table, then the settings.
// Reset sends settings first, as a profile pick does.
TEST_F(RoutesTest, DefaultsAndResetAskFirst) {
    Connect();
    Find<ui::Slider>("DPI_slider_0")->SetValueAsUser(40);
    firmware->ClearTranscript();

    boxes_->answers = {"cancel_btn"};
    Find("default_btn")->Click();
    EXPECT_THAT(Commands(), IsEmpty());
    ASSERT_EQ(boxes_->shown.size(), 1u);
    EXPECT_EQ(boxes_->shown[0], resources.GetText(app::kMessageRestoreDefaults).value());

    boxes_->answers = {"confirm_btn"};
    Find("default_btn")->Click();
    EXPECT_THAT(Commands(), ElementsAre(kInfo, kBegin, kWriteKeys, kEnd, kBegin, kWriteMem, kWriteMem, kEnd));
    EXPECT_EQ(Record()[15], 6) << "the shipped first stage";

    Find<ui::Slider>("DPI_slider_0")->SetValueAsUser(40);
    firmware->ClearTranscript();
    boxes_->answers = {"confirm_btn"};
    ProfileButton("device_reset_btn")->Click();
    EXPECT_THAT(Commands(),
                ElementsAre(kBegin, kWriteMem, kWriteMem, kEnd, kInfo, kInfo, kBegin, kWriteKeys, kEnd));
    EXPECT_EQ(Record()[15], 6);
    EXPECT_EQ(Profile()["DPIStages"]["StageDPIs"][0]["StageDPIX"].asInt(), 6);
    // The profile selection area is left enabled after the reset.
    EXPECT_TRUE(Find("device_select_layout")->IsEnabled());
}

// The answers set on `desktop` decide what the open and save dialogs return: a path, or, once
// reset, nothing.
TEST_F(RoutesTest, ImportTakesOnlyProfilesAndExportSaysWhenItCannotWrite) {
    Connect();
    const std::string notProfile = (dir_ / "other.json").string();
    Json::Value other;
    other["profilename"] = "x";  // no identifier
    ASSERT_EQ(CJsonFile().WriteJsonFile(other, notProfile), 0);
    desktop.openPath = notProfile;
    ProfileButton("device_import_btn")->Click();
    EXPECT_EQ(desktop.lastOptions.filters.at(0).first, "Profile Files(*.json)");
    // The file lacks an identifier, so nothing is added and the combo keeps its single entry.
    EXPECT_EQ(Find<ui::Combo>("device_profile_combo")->GetCount(), 1);
    EXPECT_THAT(boxes_->shown, IsEmpty()) << "a file that is no profile is passed over silently";

    const std::string exported = (dir_ / "exported.json").string();
    desktop.savePath = exported;
    ProfileButton("device_export_btn")->Click();
    // The export is byte-for-byte the current profile file, so importing it below adds a second
    // profile.
    EXPECT_EQ(CJsonFile().ReadTextFile(exported), CJsonFile().ReadTextFile(mouse->ProfilePath()));

    desktop.openPath = exported;
    ProfileButton("device_import_btn")->Click();
    EXPECT_EQ(Find<ui::Combo>("device_profile_combo")->GetCount(), 2);
    EXPECT_THAT(boxes_->shown, IsEmpty());

    // A path in a folder that does not exist makes the write fail and open one message box.
    desktop.savePath = (dir_ / "missing-folder" / "p.json").string();
    boxes_->answers = {"confirm_btn"};
    ProfileButton("device_export_btn")->Click();
    EXPECT_EQ(boxes_->shown.size(), 1u) << "a profile that was not written is not passed over";

    const int dialogs = desktop.dialogs;
    desktop.openPath.reset();
    ProfileButton("device_import_btn")->Click();
    // The dialog was opened once more, but with no path nothing was imported.
    EXPECT_EQ(desktop.dialogs, dialogs + 1);
    EXPECT_EQ(Find<ui::Combo>("device_profile_combo")->GetCount(), 2) << "a cancelled dialog does nothing";
}

// Saving a name another profile already has opens the name-taken message and changes nothing; an
// unused name is applied without a message.
TEST_F(RoutesTest, RenameToATakenNameIsRefusedWithAMessage) {
    Connect();
    ProfileButton("device_copy_btn")->Click();
    auto* combo = Find<ui::Combo>("device_profile_combo");
    ASSERT_EQ(combo->GetCount(), 2);
    const std::string taken = combo->GetItemAt(0)->GetText();
    Find<ui::Edit>("device_profile_name_edit")->SetText(taken);
    boxes_->answers = {"confirm_btn"};
    ProfileButton("device_profile_edit_save_btn")->Click();
    ASSERT_EQ(boxes_->shown.size(), 1u);
    EXPECT_EQ(boxes_->shown[0], resources.GetText(app::kMessageNameTaken).value());

    Find<ui::Edit>("device_profile_name_edit")->SetText("Aim");
    ProfileButton("device_profile_edit_save_btn")->Click();
    EXPECT_EQ(combo->GetItemAt(combo->GetCurSel())->GetText(), "Aim");
    EXPECT_EQ(boxes_->shown.size(), 1u);
}

TEST_F(RoutesTest, OptionTabSelectsItsPageAndOnlyItsTab) {
    Connect();
    EXPECT_TRUE(Find<ui::Option>("system_Op_tab")->IsSelected()) << "the tab of the page shown first";
    // The tab shown first is index 3 of the function switch.
    EXPECT_EQ(Find<ui::TabLayout>("device_function_switch")->GetCurSel(), 3);
    Find<ui::Option>("macro_Op_tab")->Selected(true);
    EXPECT_EQ(mouse->GetFunctionPage(), 3);
    EXPECT_TRUE(Find<ui::Option>("macro_Op_tab")->IsSelected());
    EXPECT_FALSE(Find<ui::Option>("system_Op_tab")->IsSelected()) << "not the tab after the chosen one";
}

// Steps share state in order. Light control off survives a suspend and resume, so the last step
// stays unpresented; lParam 2 leaves the state it found.
TEST_F(RoutesTest, LightControlAndSleepDecideWhetherLightsArePresented) {
    Connect();
    ASSERT_TRUE(mouse->IsPresentEnabled());
    const uint32_t lightControl = app::RegisterGuidMessages().lightControl;
    struct Step {
        const char* what;
        std::function<void()> act;
        bool presented;
    };
    const std::vector<Step> steps = {
        {"command off", [&] { window->HandleMessage(lightControl, 1, 0); }, false},
        {"command 2 changes nothing", [&] { window->HandleMessage(lightControl, 1, 2); }, false},
        {"command on", [&] { window->HandleMessage(lightControl, 1, 1); }, true},
        {"suspend", [&] { window->HandleMessage(ui::kMsgPowerBroadcast, CMainWnd::kPowerSuspend); }, false},
        {"resume", [&] { window->HandleMessage(ui::kMsgPowerBroadcast, CMainWnd::kPowerResume); }, true},
        {"suspended while off",
         [&] {
             window->HandleMessage(lightControl, 1, 0);
             window->HandleMessage(ui::kMsgPowerBroadcast, CMainWnd::kPowerSuspend);
         },
         false},
        {"resumed while off", [&] { window->HandleMessage(ui::kMsgPowerBroadcast, CMainWnd::kPowerResume); },
         false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(mouse->IsPresentEnabled(), step.presented);
    }
}

// Frames are enabled while the window is active or under the pointer; steps share state in order.
// Light control off disables them even in an active window.
TEST_F(RoutesTest, PicturesAnimateWhileTheWindowIsActiveOrUnderThePointer) {
    Connect();
    ASSERT_TRUE(mouse->IsDisplayEnabled()) << "in use until the desktop says otherwise";
    struct Step {
        uint32_t message;
        uintptr_t wParam;
        bool shown;
    };
    const std::vector<Step> steps = {
        {ui::kMsgActivate, 0, false}, {ui::kMsgMouseHover, 0, true}, {ui::kMsgMouseLeave, 0, false},
        {ui::kMsgActivate, 1, true},  {ui::kMsgMouseLeave, 0, true},  // active: the pointer does not matter
        {ui::kMsgActivate, 0, false},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        window->HandleMessage(steps[i].message, steps[i].wParam);
        EXPECT_EQ(mouse->IsDisplayEnabled(), steps[i].shown);
    }
    window->HandleMessage(ui::kMsgActivate, 1);
    window->HandleMessage(app::RegisterGuidMessages().lightControl, 1, 0);
    EXPECT_FALSE(mouse->IsDisplayEnabled()) << "no frames while another program drives the lights";
}

// During suspend, the profile pick's timer does not fire but a slider change writes at once. After
// resume the pending pick runs and returns the mouse to entry 0, the first profile.
TEST_F(RoutesTest, WhileAsleepTheWindowTakesNoTimersButControlsStillWork) {
    Connect();
    const std::string first = panel->GetCurrentProfileId();
    window->HandleMessage(ui::kMsgPowerBroadcast, CMainWnd::kPowerSuspend);
    ProfileButton("device_copy_btn")->Click();
    firmware->ClearTranscript();
    Find<ui::Combo>("device_profile_combo")->SelectItem(0);
    loop.Advance(app::DeviceRoutes::kProfileSwitchDelayMs);
    EXPECT_THAT(Commands(), IsEmpty()) << "the profile timer waits for the system to wake";
    Find<ui::Slider>("DPI_slider_2")->SetValueAsUser(33);
    EXPECT_EQ(Commands(), kSettingsWrite) << "control notifications still arrive";

    firmware->ClearTranscript();
    window->HandleMessage(ui::kMsgPowerBroadcast, CMainWnd::kPowerResume);
    loop.Advance(app::DeviceRoutes::kProfileSwitchDelayMs);
    EXPECT_EQ(mouse->GetProfileBaseName(), first);
    EXPECT_FALSE(Commands().empty());
}

TEST_F(RoutesTest, LanguageChangeRenamesTheKeysOfThePicture) {
    Connect();
    auto* row = dynamic_cast<ui::Container*>(Find<ui::List>("device_setkeyinfo_list")->GetItemAt(5));
    ASSERT_NE(row, nullptr);
    const std::string before = row->GetItemAt(0)->GetText();
    // 1 - index swaps between languages 0 and 1.
    const int other = 1 - window->GetLanguageIndex();
    // The language index goes in wParam, here and in the test below.
    window->HandleMessage(app::kMsgLanguageChanged, static_cast<uintptr_t>(other));
    EXPECT_EQ(window->GetLanguageIndex(), other);
    const std::string after = row->GetItemAt(0)->GetText();
    EXPECT_NE(after, before);
    // Row 5's first cell and key button 5's tooltip both take the new text.
    EXPECT_EQ(after, resources.GetText("mouse_key_DPI_add").value());
    EXPECT_EQ(mouse->GetKeyButton(5)->GetToolTip(), after);
}

// The key list names each key and what it does in the saved language, from the language files, and
// `mousesorvekctl debug key-name --kind mouse` prints the same name; no row ever shows a text id.
TEST_F(RoutesTest, KeyListNamesKeysInTheSavedLanguageAsTheToolDoes) {
    Connect();
    Find<ui::Option>("key_Op_tab")->Selected(true);
    auto* keyList = Find<ui::List>("device_setkeyinfo_list");
    ASSERT_EQ(keyList->GetCount(), 8);
    for (const char* file : {"lan_en.xml", "lan_cn.xml"}) {
        SCOPED_TRACE(file);
        const auto languages = app::ReadLanguageList(app::DefaultLanguageListPath());
        const auto language = std::find_if(languages.begin(), languages.end(),
                                           [&](const app::LanguageEntry& l) { return l.file == file; });
        ASSERT_NE(language, languages.end());
        window->HandleMessage(app::kMsgLanguageChanged, static_cast<uintptr_t>(language - languages.begin()));
        ui::ResourceManager texts;
        texts.SetSkinFolder(folders::DataFolder() + "skin/");
        ASSERT_TRUE(texts.LoadLanguage(file));
        for (int k = 0; k < keyList->GetCount(); ++k) {
            SCOPED_TRACE(k);
            auto* row = dynamic_cast<ui::Container*>(keyList->GetItemAt(k));
            ASSERT_NE(row, nullptr);
            EXPECT_EQ(row->GetItemAt(0)->GetText(), texts.GetText(MouseKeyTable()[k].nameId));
            const auto& code = mouse->Keys()[k].assignment;
            // The tool runs with its own config folder under `dir_`, taking the key's three
            // assignment bytes as arguments.
            const ctltest::CtlRun run = ctltest::RunCtl(
                dir_, fmt::format("debug key-name --kind mouse {} {} {}", code[0], code[1], code[2]),
                "XDG_CONFIG_HOME=" + (dir_ / "config").string());
            ASSERT_EQ(run.code, 0) << run.err;
            // TEXT, then the ids it was made of: each has a text, and these joined are the row's.
            std::vector<std::string> fields;
            // Only the first output line is split on tabs: field 0 is the text, and the fields
            // after it are ids.
            std::stringstream line(run.out.substr(0, run.out.find('\n')));
            for (std::string field; std::getline(line, field, '\t');) {
                fields.push_back(field);
            }
            ASSERT_GE(fields.size(), 2u) << run.out;
            const std::string shown = row->GetItemAt(1)->GetText();
            EXPECT_EQ(shown, fields[0]);
            std::string joined;
            for (size_t i = 1; i < fields.size(); ++i) {
                const auto text = texts.GetText(fields[i]);
                ASSERT_TRUE(text.has_value()) << fields[i];
                joined += (i > 1 ? "+" : "") + *text;
                EXPECT_NE(shown, fields[i]);
            }
            // The row shows the texts of the ids joined with "+", so ids whose texts are "A" and
            // "B" show as "A+B"; no id appears in place of its text.
            EXPECT_EQ(shown, joined);
        }
    }
}

// Every page of the mouse, with the profile menu shut and open, at 96 and 144 dpi: no two visible
// controls of one parent overlap, and none leaves its parent.
TEST_F(RoutesTest, NoControlOverlapsAnotherOrLeavesItsParent) {
    // Checks 2 monitors times 2 menu states times 6 pages: 24 layouts, each laid out afresh before
    // checking.
    Connect();
    struct Page {
        const char* tab;
        const char* subPage;  // the system page's option, or none
    };
    const Page pages[] = {
        {"deng_Op_tab", nullptr},
        {"key_Op_tab", nullptr},
        {"macro_Op_tab", nullptr},
        {"cursor_Op_tab", nullptr},
        {"system_Op_tab", "mouse_device_seting_option_0"},
        {"system_Op_tab", "mouse_device_seting_option_1"},
    };
    for (const ui::Rect& monitor : {ui::Rect{0, 0, 1366, 768}, ui::Rect{0, 0, 1920, 1080}}) {
        window->SetMonitorRect(monitor);
        window->HandleMessage(ui::kMsgDisplayChange);
        for (const bool menuOpen : {false, true}) {
            // The spread button toggles the menu, so it is clicked only when the state differs.
            if (Find("profile_menu_layout")->IsVisible() != menuOpen) {
                Find("profile_fun_spread_btn")->Click();
            }
            for (const Page& page : pages) {
                Find<ui::Option>(page.tab)->Selected(true);
                if (page.subPage != nullptr) {
                    Find<ui::Option>(page.subPage)->Selected(true);
                }
                window->GetPaintManager().UpdateLayout();
                SCOPED_TRACE(fmt::format("{} dpi, menu {}, {} {}", window->GetDpi(),
                                         menuOpen ? "open" : "shut", page.tab,
                                         page.subPage != nullptr ? page.subPage : ""));
                // The menu's visibility in the tree must match the state set, so both states are
                // really checked.
                ASSERT_EQ(Find("profile_menu_layout")->IsVisibleInTree(), menuOpen);
                EXPECT_THAT(LayoutFaults(*window->GetPaintManager().GetRoot()), IsEmpty());
            }
        }
    }
}

// The 1920x1080 monitor gives 144 dpi and the two others give 96. The width scales as kDesignWidth
// * dpi / 96 (1.5 times at 144), and the window is centred with the leftover width halved.
TEST_F(RoutesTest, PlacementFollowsTheMonitorSize) {
    Connect();
    struct Case {
        ui::Rect monitor;
        int dpi;
    };
    for (const Case& c :
         {Case{{0, 0, 1920, 1080}, 144}, Case{{0, 0, 1366, 768}, 96}, Case{{0, 0, 1500, 1200}, 96}}) {
        SCOPED_TRACE(c.monitor.w);
        window->SetMonitorRect(c.monitor);
        window->HandleMessage(ui::kMsgDisplayChange);
        EXPECT_EQ(window->GetDpi(), c.dpi);
        const ui::Rect& r = window->GetWindowRect();
        EXPECT_EQ(r.w, CMainWnd::kDesignWidth * c.dpi / 96);
        EXPECT_EQ(r.x, (c.monitor.w - r.w) / 2);
        EXPECT_TRUE(window->IsVisible());
    }
}

// The first entry uses power page 0. The panel there is kind 2, and its power layout stays hidden.
TEST_F(RoutesTest, EachEntryHasAHiddenPowerPanel) {
    Connect();
    auto* power = dynamic_cast<CMpDevicePowerUI*>(Find<ui::TabLayout>("device_power_switch")->GetItemAt(0));
    ASSERT_NE(power, nullptr);
    EXPECT_EQ(list->Entry(0)->GetPowerPageIndex(), 0);
    EXPECT_EQ(power->GetKind(), 2);
    EXPECT_FALSE(power->FindSubControl("device_power_Layout")->IsVisible()) << "no kind reports its power";
}

// A version below what the program accepts opens two boxes. Confirming both lets the connection
// continue. Declining on a later reconnection destroys the window.
TEST_F(RoutesTest, OldFirmwareDeclinedEndsTheProgramAndAcceptedGoesOn) {
    sim::DeviceSpec spec = sim::MakeDeviceSpec(DeviceKind::Mouse);
    spec.attributes.versionNumber = 0x0100;
    boxes_->answers = {"confirm_btn", "confirm_btn"};
    Connect(spec);
    // The firmware-too-old box comes first, then the updater-missing box.
    ASSERT_EQ(boxes_->shown.size(), 2u);
    EXPECT_EQ(boxes_->shown[0], resources.GetText(app::kMessageFirmwareTooOld).value());
    EXPECT_EQ(boxes_->shown[1], resources.GetText(app::kMessageUpdaterMissing).value());
    EXPECT_FALSE(window->IsDestroyed());
    EXPECT_EQ(Find("DPI_edit_3")->GetText(), "6400") << "the connection went on";

    firmware->Unplug();
    ASSERT_TRUE(PumpUntil([&] { return list->LinkedCount() == 0; }));
    boxes_->answers = {"cancel_btn"};
    firmware->Replug();
    ASSERT_TRUE(PumpUntil([&] { return list->LinkedCount() == 1; }));
    // The refresh delay and the idle run let the reconnection's boxes open and be answered before
    // the window is checked.
    loop.Advance(panels::kRefreshDelayMs);
    loop.RunUntilIdle();
    EXPECT_TRUE(window->IsDestroyed()) << "declining the update ends the program";
}

}  // namespace
