/*
 * Drives the device-profile panel inside a test window built from the skin's layout. The window
 * file holds two full panels and one panel with no layout. The fixture points a panel at a
 * temporary user folder, and the profile list and profile files are read back as JSON. Each test
 * runs the panel's profile operations (load, select, add, copy, delete, rename, import, export).
 * It then checks the combo rows, the name edit, the stored list and the notifications the window
 * records. WriteList runs before Load when a test needs a stored list; with an empty folder, Load
 * starts from the defaults file.
 */
#include <gtest/gtest.h>

#include "panels/CustomControls.h"
#include "panels/DeviceProfileUI.h"
#include "platform/Folders.h"
#include "tests/profile_test_support.h"
#include "ui/Button.h"
#include "ui/ControlFactory.h"
#include "ui/Edit.h"
#include "ui/List.h"
#include "ui_test_support.h"

namespace {

using Strings = std::vector<std::string>;

// Two device pages' panels built as the main window builds them, from the skin's own layout, and a
// panel whose layout lacks every control.
const char* kPagesXml = R"(
<VerticalLayout>
  <DeviceProfileUI name="DeviceProfileItem"/>
  <DeviceProfileUI name="other_page_profile"/>
  <DeviceProfile name="bare" height="10"/>
</VerticalLayout>)";

// Default device kind for Load; EachKindShowsItsTabs shows this kind gets the first five tabs.
constexpr int kMouse = 2;

class ProfilePanel : public profiletest::TempFolder {
  protected:
    // Runs once for the suite, before any SetUp builds a window whose file names the custom
    // elements in kPagesXml.
    static void SetUpTestSuite() { ASSERT_TRUE(panels::RegisterCustomControls()); }

    void SetUp() override {
        TempFolder::SetUp();
        // The skin index must load before the window is created so the layout resolves; the window
        // file wraps kPagesXml in a 1000 by 300 window.
        resources.SetSkinFolder(folders::DataFolder() + "skin/");
        ASSERT_TRUE(resources.LoadIndex());
        WriteText("main.xml", uitest::WindowXml("1000,300", kPagesXml));
        window = MakeWindow();
        ASSERT_TRUE(window->Create(loop, resources)) << window->GetError();
        panel = window->Find<CDeviceProfileUI>("DeviceProfileItem");
        // Both full panels carry a combo of this name, so the assertion below checks that the
        // window-wide lookup landed in the first panel's own.
        combo = window->Find<ui::Combo>("device_profile_combo");
        ASSERT_TRUE(panel != nullptr && combo != nullptr);
        ASSERT_EQ(panel->FindSubControl("device_profile_combo"), combo);  // the first page's own
    }

    // The pages, with the builder callback of the main window: the panel's layout for "DeviceProfileUI".
    std::unique_ptr<uitest::TestWindow> MakeWindow() {
        auto w = std::make_unique<uitest::TestWindow>(Path("main.xml"));
        // Captures the raw page pointer, which stays valid after w is returned. For
        // DeviceProfileUI the panel is built from CDeviceProfileUI::kLayout with the page as
        // owner. Every other element, including the bare DeviceProfile, comes from the registered
        // factory, so the bare panel gets none of the layout's controls.
        w->onCreate = [this, page = w.get()](std::string_view element) -> std::unique_ptr<ui::Control> {
            if (element == "DeviceProfileUI") {
                ui::LayoutBuilder builder(page->GetPaintManager(), resources);
                return builder.Build(CDeviceProfileUI::kLayout, page);
            }
            return panels::CreateCustomControl(element);
        };
        return w;
    }
    // Sets kind and paths before loading the list. The defaults file is the mouse one for every
    // kind, and the folder argument lets a test keep kinds in separate lists.
    void Load(CDeviceProfileUI* p, int kind = kMouse, const std::string& folder = "user") {
        p->SetDeviceKind(kind);
        p->SetProfilePaths(Path(folder), folders::DefaultDataFolder() + "mouse.Json");
        p->LoadProfileList();
    }
    // A list file with these names (identifiers id0, id1, ...) and their profile files.
    void WriteList(const Strings& names, int selected) {
        // Writes ProfileList.ini, which holds JSON, under user/. Row i is named names[i] and
        // identified as id<i>, so a test can compute the file a row owns. Each profile file stores
        // marker i in its first Device entry so a copy can be traced back to its source row.
        std::filesystem::create_directories(dir_ / "user");
        Json::Value list(Json::objectValue);
        for (size_t i = 0; i < names.size(); ++i) {
            const auto at = static_cast<Json::ArrayIndex>(i);
            const std::string id = "id" + std::to_string(i);
            list["profilelist"][at] = Parse(R"({"profileislink":0,"profilelinkmame":""})");
            list["profilelist"][at]["profilename"] = names[i];
            list["profilelist"][at]["profileUUID"] = id;
            Json::Value file = Parse(R"({"Device":[{}]})");
            file["profilename"] = names[i];
            file["profileUUID"] = id;
            file["Device"][0]["marker"] = static_cast<int>(i);
            WriteJson("user/" + id + ".Json", file);
        }
        // The row Load selects and shows in the combo and name edit.
        list["profileselect"] = selected;
        WriteJson("user/ProfileList.ini", list);
    }
    Json::Value List() const { return ReadJson("user/ProfileList.ini"); }
    Strings ListNames() const {
        Strings names;
        const Json::Value list = List();
        for (const auto& e : list["profilelist"]) {
            names.push_back(e["profilename"].asString());
        }
        return names;
    }
    // The combo's rows; each must be a 30-pixel text row whose user data is its text.
    Strings Rows() const {
        Strings rows;
        for (int i = 0; i < combo->GetCount(); ++i) {
            // A row that is not a text label fails at its index and is left out, so the result
            // then comes out shorter than GetCount.
            auto* row = dynamic_cast<ui::ListLabelElement*>(combo->GetItemAt(i));
            EXPECT_NE(row, nullptr) << i;
            if (row != nullptr) {
                EXPECT_EQ(row->GetUserData(), row->GetText());
                EXPECT_EQ(row->GetFixedHeight(), 30);
                rows.push_back(row->GetText());
            }
        }
        return rows;
    }
    std::string NameEdit() const { return window->Find<ui::Edit>("device_profile_name_edit")->GetText(); }

    ui::ResourceManager resources;
    ui::DeterministicEventLoop loop;
    std::unique_ptr<uitest::TestWindow> window;
    // Both point into the first full panel and are owned by window.
    CDeviceProfileUI* panel = nullptr;
    ui::Combo* combo = nullptr;
};

TEST_F(ProfilePanel, TheLayoutHoldsEveryControlTheWindowRoutesOn) {
    // Each control the window acts on must exist with the expected control type; a missing or
    // wrongly typed one gives a null cast.
    for (const char* name :
         {"device_add_btn", "device_sub_btn", "device_copy_btn", "device_import_btn", "device_export_btn",
          "device_reset_btn", "device_profile_edit_save_btn", "profile_fun_spread_btn"}) {
        SCOPED_TRACE(name);
        EXPECT_NE(dynamic_cast<ui::Button*>(panel->FindSubControl(name)), nullptr);
    }
    for (std::string_view tab : profiles::kOptionTabs) {
        SCOPED_TRACE(tab);
        EXPECT_NE(dynamic_cast<ui::Option*>(panel->FindSubControl(tab)), nullptr);
    }
    EXPECT_NE(dynamic_cast<ui::Edit*>(panel->FindSubControl("device_profile_name_edit")), nullptr);
    // The menu opens and closes on the window's request, in the tab row's place, and the bar makes room
    // for the difference.
    auto* menu = window->FindControl("profile_menu_layout");
    auto* tabs = window->FindControl("device_option_tab_bar");
    // Heights are read before opening so the open height can be checked against closed plus menu
    // minus tab row: a 200-pixel panel, 80-pixel menu and 30-pixel tab row give 250 when open.
    const int closed = panel->GetPos().h;
    const int tabsHeight = tabs->GetPos().h;
    EXPECT_FALSE(panel->IsProfileMenuVisible());
    panel->ShowProfileMenu(true);
    EXPECT_TRUE(panel->IsProfileMenuVisible());
    EXPECT_TRUE(menu->IsVisible());
    EXPECT_FALSE(tabs->IsVisible());
    EXPECT_EQ(panel->GetPos().h, closed + menu->GetPos().h - tabsHeight);
    EXPECT_GT(menu->GetPos().h, 0);
    // The menu must lie inside the grown panel rather than below it.
    EXPECT_LE(menu->GetPos().Bottom(), panel->GetPos().Bottom());
    panel->ShowProfileMenu(false);
    EXPECT_EQ(panel->GetPos().h, closed);
    EXPECT_TRUE(tabs->IsVisible());
    // The window's builder callback and the control factory both make the panel.
    for (const auto& made :
         {panels::CreateCustomControl("DeviceProfile"), ui::ControlFactory::Create("DeviceProfile")}) {
        // Both creators must yield the panel type for the element name DeviceProfile; the
        // initializer list keeps each made control alive for its iteration.
        ASSERT_NE(dynamic_cast<CDeviceProfileUI*>(made.get()), nullptr);
    }
}

TEST_F(ProfilePanel, LoadFillsTheComboAndSelectsTheStoredProfile) {
    // A first start creates one profile from the defaults.
    Load(panel);
    // With an empty user folder, Load creates one row named profile1, selects it, and writes a
    // profile file whose Device array is filled from the defaults.
    EXPECT_EQ(Rows(), Strings{"profile1"});
    EXPECT_EQ(combo->GetCurSel(), 0);
    EXPECT_EQ(NameEdit(), "profile1");
    EXPECT_EQ(panel->GetCurrentProfileId(), List()["profilelist"][0]["profileUUID"].asString());
    EXPECT_FALSE(ReadJson("user/" + panel->GetCurrentProfileId() + ".Json")["Device"].empty());

    // A stored list: its rows, its selection, and no notification the window would act on.
    WriteList({"alpha", "beta", "gamma"}, 2);
    // Discards what came before, so the check below sees only this Load's notifications.
    window->TakeNotes();
    Load(panel);
    EXPECT_EQ(Rows(), (Strings{"alpha", "beta", "gamma"}));
    EXPECT_EQ(panel->GetSelectedProfile(), 2);
    EXPECT_EQ(combo->GetText(), "gamma");
    EXPECT_EQ(NameEdit(), "gamma");
    EXPECT_EQ(panel->GetCurrentProfileId(), "id2");
    EXPECT_EQ(window->TakeNotes(), Strings{});
}

TEST_F(ProfilePanel, SelectRecordsTheProfileAndNotifiesOnlyWhenAsked) {
    WriteList({"a", "b", "c"}, 0);
    Load(panel);
    window->TakeNotes();
    // With false the selection is stored, and the id and name edit follow, without a notification;
    // with true the window also gets the combo's itemselect note.
    panel->SelectProfile(2, false);
    EXPECT_EQ(List()["profileselect"].asInt(), 2);
    EXPECT_EQ(panel->GetCurrentProfileId(), "id2");
    EXPECT_EQ(NameEdit(), "c");
    EXPECT_EQ(window->TakeNotes(), Strings{});
    panel->SelectProfile(1, true);
    EXPECT_EQ(window->TakeNotes(), Strings{"itemselect:device_profile_combo"});
    // Row 3 is past the end of three rows, so neither the stored selection nor the panel's
    // changes.
    panel->SelectProfile(3, true);  // no such row
    EXPECT_EQ(List()["profileselect"].asInt(), 1);
    EXPECT_EQ(panel->GetSelectedProfile(), 1);

    // A user's pick reaches SelectProfile only when the window's switch timer fires; an operation in
    // between acts on the row the user sees.
    combo->SelectItem(0);
    // Copy acts on the combo's row 0, not the stored selection 1: the new file's marker 0 shows it
    // came from id0.
    ASSERT_TRUE(panel->CopyProfile());
    EXPECT_EQ(Rows(), (Strings{"a", "b", "c", "a copy"}));
    EXPECT_EQ(ReadJson("user/" + List()["profilelist"][3]["profileUUID"].asString() +
                       ".Json")["Device"][0]["marker"],
              0);
}

TEST_F(ProfilePanel, AddStopsAtFiftyProfiles) {
    Load(panel);
    // Load already made profile1, so 49 adds, profile2 to profile50, reach the limit of 50 rows.
    for (int i = 2; i <= 50; ++i) {
        ASSERT_TRUE(panel->AddProfile()) << i;
    }
    EXPECT_FALSE(panel->AddProfile());
    const Strings rows = Rows();
    ASSERT_EQ(rows.size(), 50u);
    EXPECT_EQ(rows.back(), "profile50");
    EXPECT_EQ(ListNames(), rows);
    EXPECT_EQ(List()["profileselect"].asInt(), 49);  // the list points at the newest; the window selects it
    // AddProfile points the list file at the newest row but leaves the combo on row 0.
    EXPECT_EQ(combo->GetCurSel(), 0);
    EXPECT_TRUE(panel->CopyProfile());  // the limit is add's alone
    EXPECT_EQ(Rows().size(), 51u);
}

TEST_F(ProfilePanel, DeleteKeepsTheLastProfileAndSelectsTheOneBefore) {
    struct Case {
        Strings names;
        int selected;
        Strings rowsAfter;
        int selectedAfter;  // -1: refused
    };
    const Case cases[] = {
        {{"only"}, 0, {"only"}, -1},
        {{"a", "b", "c", "d"}, 0, {"b", "c", "d"}, 0},
        {{"a", "b", "c", "d"}, 3, {"a", "b", "c"}, 2},
    };
    for (const auto& c : cases) {
        // Labels a case by row count times ten plus selected row; four rows with row 3 selected
        // traces as 43.
        SCOPED_TRACE(c.names.size() * 10 + static_cast<size_t>(c.selected));
        // Each case starts from an empty user folder so files from earlier cases don't leak in.
        std::filesystem::remove_all(dir_ / "user");
        WriteList(c.names, c.selected);
        Load(panel);
        window->TakeNotes();
        const bool refused = c.selectedAfter < 0;
        // A sole profile is refused. Otherwise deleting row 0 leaves the new first row selected,
        // and deleting the last row selects the one before it.
        EXPECT_EQ(panel->DeleteProfile(), !refused);
        EXPECT_EQ(Rows(), c.rowsAfter);
        EXPECT_EQ(ListNames(), c.rowsAfter);
        // WriteList names each file by its row, so the selected row's file is id<selected>; it
        // must be gone after a delete and kept after a refusal.
        const std::string deleted = "user/id" + std::to_string(c.selected) + ".Json";
        EXPECT_EQ(std::filesystem::exists(Path(deleted)), refused);
        if (!refused) {
            EXPECT_EQ(List()["profileselect"].asInt(), c.selectedAfter);
            EXPECT_EQ(combo->GetCurSel(), c.selectedAfter);
            EXPECT_EQ(NameEdit(), c.rowsAfter[static_cast<size_t>(c.selectedAfter)]);
            // The window hears of it and switches the device away from the deleted profile.
            EXPECT_EQ(window->TakeNotes(), Strings{"itemselect:device_profile_combo"});
        }
    }
}

TEST_F(ProfilePanel, CopyAndImportNamesAvoidClashes) {
    WriteList({"x", "x copy"}, 0);
    Load(panel);
    // x copy is taken, so the copy of x gets copy appended once more and is added at the end,
    // leaving the combo on row 0.
    ASSERT_TRUE(panel->CopyProfile());
    EXPECT_EQ(Rows(), (Strings{"x", "x copy", "x copy copy"}));
    EXPECT_EQ(combo->GetCurSel(), 0);
    // Exported and imported again, it comes back under a new name.
    ASSERT_TRUE(panel->ExportProfile(Path("out.json")));
    // The imported profile carries the clashing name x and comes in as x(1): imports number a
    // clash while copies append copy.
    ASSERT_TRUE(panel->ImportProfile(Path("out.json")));
    EXPECT_EQ(Rows(), (Strings{"x", "x copy", "x copy copy", "x(1)"}));
    EXPECT_EQ(ListNames(), Rows());
    // A missing file fails and adds no row.
    EXPECT_FALSE(panel->ImportProfile(Path("missing.json")));
    EXPECT_EQ(Rows().size(), 4u);
}

TEST_F(ProfilePanel, RenameRefusesAnotherProfilesName) {
    WriteList({"Alpha", "beta"}, 0);
    Load(panel);
    // The clash check ignores letter case: BETA matches beta and is refused, leaving rows and edit
    // unchanged.
    EXPECT_FALSE(panel->RenameProfile("BETA"));
    EXPECT_EQ(Rows(), (Strings{"Alpha", "beta"}));
    EXPECT_EQ(NameEdit(), "Alpha");
    ASSERT_TRUE(panel->RenameProfile("ALPHA"));  // its own name in other letters
    EXPECT_EQ(Rows(), (Strings{"ALPHA", "beta"}));
    EXPECT_EQ(combo->GetText(), "ALPHA");
    EXPECT_EQ(NameEdit(), "ALPHA");
    EXPECT_EQ(ListNames(), (Strings{"ALPHA", "beta"}));
    // A rename reaches the combo, the name edit, the list file and the profile's own file.
    EXPECT_EQ(ReadJson("user/id0.Json")["profilename"].asString(), "ALPHA");
}

TEST_F(ProfilePanel, EachKindShowsItsTabs) {
    struct Case {
        int kind;
        const char* visible;  // per tab in index order, 1 shown
    };
    const Case cases[] = {
        {2, "11111000"}, {6, "11111000"}, {1, "11110000"}, {3, "10000000"}, {7, "10000111"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        // A fresh window per case and a per-kind folder, so no kind sees tabs or lists left by
        // another.
        auto page = MakeWindow();
        ASSERT_TRUE(page->Create(loop, resources)) << page->GetError();
        auto* p = page->Find<CDeviceProfileUI>("DeviceProfileItem");
        Load(p, c.kind, "kind" + std::to_string(c.kind));
        std::string shown;
        for (std::string_view tab : profiles::kOptionTabs) {
            shown += p->FindSubControl(tab)->IsVisible() ? '1' : '0';
        }
        EXPECT_EQ(shown, c.visible);
    }
}

TEST_F(ProfilePanel, SelectTabSelectsOneTabOfItsOwnPanel) {
    auto* other = window->Find<CDeviceProfileUI>("other_page_profile");
    auto selectedTabs = [](CDeviceProfileUI* p) {
        std::string s;
        for (std::string_view tab : profiles::kOptionTabs) {
            s += dynamic_cast<ui::Option*>(p->FindSubControl(tab))->IsSelected() ? '1' : '0';
        }
        return s;
    };
    // Tab 3 is set on the second page first so the later click can be shown not to disturb it;
    // TakeNotes then drops anything that produced.
    ASSERT_TRUE(other->SelectTab(3));
    window->TakeNotes();
    // Selecting in code sets only that tab and sends no notification.
    ASSERT_TRUE(panel->SelectTab(1));
    EXPECT_EQ(selectedTabs(panel), "01000000");
    EXPECT_EQ(window->TakeNotes(), Strings{});
    // A user's click on a tab of one page leaves the other page's tabs as they were.
    panel->FindSubControl("deng_Op_tab")->Click();
    // deng_Op_tab is the first tab: the click moves this panel to index 0 while the other page
    // keeps tab 3, so each panel's tabs form their own group.
    EXPECT_EQ(selectedTabs(panel), "10000000");
    EXPECT_EQ(selectedTabs(other), "00010000");
    // Indices outside the tabs are refused without changing the selection.
    EXPECT_FALSE(panel->SelectTab(8));
    EXPECT_FALSE(panel->SelectTab(-1));
    EXPECT_EQ(selectedTabs(panel), "10000000");
}

TEST_F(ProfilePanel, WithoutAComboTheOperationsDoNothing) {
    auto* bare = window->Find<CDeviceProfileUI>("bare");
    // The bare panel has no combo, so after Load every operation returns false and the list file
    // stays exactly as Load wrote it.
    Load(bare);
    const std::string list = ReadText("user/ProfileList.ini");  // the list is still created
    ASSERT_FALSE(list.empty());
    // -1 is the selection read when there is no combo.
    EXPECT_EQ(bare->GetSelectedProfile(), -1);
    EXPECT_FALSE(bare->AddProfile());
    EXPECT_FALSE(bare->CopyProfile());
    EXPECT_FALSE(bare->DeleteProfile());
    EXPECT_FALSE(bare->RenameProfile("new"));
    EXPECT_FALSE(bare->ResetProfile());
    EXPECT_FALSE(bare->ExportProfile(Path("out.json")));
    WriteJson("import.json", Parse(R"({"profilename":"in","profileUUID":"in"})"));
    EXPECT_FALSE(bare->ImportProfile(Path("import.json")));
    EXPECT_EQ(ReadText("user/ProfileList.ini"), list);
    EXPECT_EQ(bare->GetProfileNameEdit(), "");
    EXPECT_FALSE(bare->IsProfileMenuVisible());
    EXPECT_FALSE(std::filesystem::exists(Path("out.json")));
    // The first page's combo is not the bare panel's.
    EXPECT_EQ(combo->GetCount(), 0);
}

}  // namespace
