// The message box and the About window on the shipped skin, run modally on the deterministic loop with
// the clicks a user would make.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <unistd.h>

#include "app/AboutWnd.h"
#include "app/FontTable.h"
#include "app/LanguageManager.h"
#include "app/MessageKeys.h"
#include "app/MsgWnd.h"
#include "platform/Diagnostics.h"
#include "platform/Folders.h"
#include "ui/Desktop.h"
#include "ui_test_support.h"

namespace {

namespace fs = std::filesystem;

class DialogTest : public ::testing::Test {
  protected:
    // Every test starts from fresh resources in English, a deterministic loop and an owner window
    // placed at 100,60 with a 1000 x 640 client. Later tests measure the centring checks against
    // that owner rectangle: its centre is 600,380.
    void SetUp() override {
        resources.SetSkinFolder(folders::DataFolder() + "skin/");
        ASSERT_TRUE(resources.LoadIndex());
        ASSERT_TRUE(resources.LoadLanguage("lan_en.xml"));
        ASSERT_TRUE(owner.Create(loop, resources));
        owner.MoveWindow(100, 60);
        owner.ResizeClient(1000, 640);
    }

    // A box as the message function makes it, with a user's click on `button` queued for its modal run.
    int RunBox(CMsgWnd& box, int mode, const char* button) {
        // This uses EXPECT rather than ASSERT because gtest's fatal assertions only compile in
        // functions that return void, so a failed Create still goes on to Run.
        EXPECT_TRUE(box.Create(loop, resources, &owner)) << box.GetError();
        box.SetButtonMode(mode);
        if (button != nullptr) {
            // The click is posted rather than made here, so it runs inside Run's modal loop the
            // way a user's click would, and Run returns the box's answer to it.
            loop.Post([&box, button] { box.FindControl(button)->Click(); });
        }
        return box.Run();
    }

    ui::ResourceManager resources;
    ui::DeterministicEventLoop loop;
    uitest::TestWindow owner{"XML_SAMPLE"};
};

// Layouts may be restyled freely, but these names are what the code finds.
TEST_F(DialogTest, LayoutsHaveWhatTheProgramFinds) {
    CMsgWnd box;
    ASSERT_TRUE(box.Create(loop, resources, &owner)) << box.GetError();
    for (const char* name : {"MessageTitle", "MessageText", "confirm_btn", "cancel_btn", "closebtn"}) {
        EXPECT_NE(box.FindControl(name), nullptr) << name;
    }
    CAboutWnd about;
    ASSERT_TRUE(about.Create(loop, resources, &owner)) << about.GetError();
    for (const char* name : {"software_ver_label", "text_test", "closebtn", "minbtn"}) {
        EXPECT_NE(about.FindControl(name), nullptr) << name;
    }
    // The About layout's initial size is fixed at 800 x 572.
    EXPECT_EQ(about.GetPaintManager().GetInitialSize(), (ui::Size{800, 572}));
}

// The texts the code asks for by key, which no layout names, in every language.
TEST_F(DialogTest, EveryLanguageHasTheMessagesTheProgramShows) {
    for (const char* file : {"lan_en.xml", "lan_cn.xml"}) {
        ASSERT_TRUE(resources.LoadLanguage(file)) << file;
        // Every key in app::kMessageKeys must resolve in each language. Only
        // kMessageMacrosTooLarge may hold a percent sign, and then exactly one, written as %d,
        // because the number formatting fills it in. Any % in another message would fail the npos
        // check.
        for (const char* key : app::kMessageKeys) {
            const auto text = resources.GetText(key);
            ASSERT_TRUE(text.has_value()) << file << " " << key;
            const size_t percent = text->find('%');
            if (std::string_view(key) == app::kMessageMacrosTooLarge) {
                EXPECT_EQ(text->substr(percent, 2), "%d") << file;
                EXPECT_EQ(text->find('%', percent + 1), std::string::npos) << file;
            } else {
                EXPECT_EQ(percent, std::string::npos) << file << " " << key;
            }
        }
        // software_rev_text is checked on its own because it is not one of the message keys; it is
        // the prefix the About window puts before the version.
        EXPECT_TRUE(resources.GetText("software_rev_text").has_value()) << file;
    }
}

TEST_F(DialogTest, OnlyTheConfirmButtonGivesOne) {
    struct Case {
        int mode;
        const char* button;  // null: the box ends without a click (the loop runs dry)
        int result;
    };
    // Only a click on confirm_btn gives 1. The close button, cancel, and a run that ends with
    // nothing queued all give 0, in either button mode.
    const Case cases[] = {
        {CMsgWnd::kButtonsOk, "confirm_btn", 1},
        {CMsgWnd::kButtonsOk, "closebtn", 0},
        {CMsgWnd::kButtonsConfirmCancel, "confirm_btn", 1},
        {CMsgWnd::kButtonsConfirmCancel, "cancel_btn", 0},
        {CMsgWnd::kButtonsConfirmCancel, "closebtn", 0},
        {CMsgWnd::kButtonsConfirmCancel, nullptr, 0},
    };
    for (const Case& c : cases) {
        CMsgWnd box;
        EXPECT_EQ(RunBox(box, c.mode, c.button), c.result) << c.mode << " " << (c.button ? c.button : "-");
        // Only a box that was clicked must be destroyed once Run returns; the null-button case is
        // not checked for it.
        EXPECT_TRUE(c.button == nullptr || box.IsDestroyed());
    }
    // Closed from outside (the window manager's close) counts as cancel too.
    CMsgWnd box;
    // Close is posted before RunBox, which queues nothing here, so it is the only event the modal
    // run sees.
    loop.Post([&box] { box.Close(); });
    EXPECT_EQ(RunBox(box, CMsgWnd::kButtonsConfirmCancel, nullptr), 0);
}

TEST_F(DialogTest, ButtonModesShowOkOrConfirmAndCancelOrLeaveTheLayoutAlone) {
    struct Case {
        int mode;
        bool cancelShown;
    };
    for (const Case& c : {Case{0, false}, Case{1, true}, Case{2, true}, Case{-1, true}}) {
        CMsgWnd box;
        ASSERT_TRUE(box.Create(loop, resources, &owner));
        // Confirm is hidden and then mode 1 is applied before each mode, so every case starts from
        // mode 1's state with both buttons shown. A mode that leaves the layout alone therefore
        // still shows cancel, which is why -1 and 2 expect it.
        box.FindControl("confirm_btn")->SetVisible(false);
        box.SetButtonMode(1);
        box.SetButtonMode(c.mode);
        EXPECT_TRUE(box.FindControl("confirm_btn")->IsVisible()) << c.mode;
        EXPECT_EQ(box.FindControl("cancel_btn")->IsVisible(), c.cancelShown) << c.mode;
    }
    CMsgWnd untouched;
    ASSERT_TRUE(untouched.Create(loop, resources, &owner));
    untouched.FindControl("cancel_btn")->SetVisible(false);
    // A fresh box with cancel hidden keeps cancel hidden after mode 7, so a mode outside the known
    // ones does not reset the buttons to any default.
    untouched.SetButtonMode(7);
    EXPECT_FALSE(untouched.FindControl("cancel_btn")->IsVisible());
}

TEST_F(DialogTest, TextIsALanguageKeyOrShownAsWritten) {
    CMsgWnd box;
    ASSERT_TRUE(box.Create(loop, resources, &owner));
    ui::Control* text = box.FindControl("MessageText");
    ui::Control* title = box.FindControl("MessageTitle");
    const std::string layoutTitle = title->GetText();
    // An empty title keeps the layout's own title. With the key flag set, the message text is
    // looked up in the loaded language rather than shown as written.
    box.SetTitle("");
    box.SetMessage("message_text_5", true);
    EXPECT_EQ(title->GetText(), layoutTitle);
    EXPECT_EQ(text->GetText(), resources.GetText("message_text_5").value());
    // A literal that looks like a key, and an empty text that leaves the last one.
    box.SetMessage("message_text_5", false);
    EXPECT_EQ(text->GetText(), "message_text_5");
    box.SetMessage("", true);
    EXPECT_EQ(text->GetText(), "message_text_5");
    box.SetTitle("Profiles");
    EXPECT_EQ(title->GetText(), "Profiles");
}

TEST_F(DialogTest, NumberMessagesReplaceOnlyTheirNumber) {
    struct Case {
        const char* format;
        long long value;
        const char* text;
    };
    // Every %d is replaced, %% becomes a single %, and any other specifier or a lone trailing % is
    // left as written. For example, "%d and %d" with -1 gives "-1 and -1".
    const Case cases[] = {
        {"%d too many", 3, "3 too many"}, {"%d and %d", -1, "-1 and -1"}, {"100%% of %d", 7, "100% of 7"},
        {"%s %n %x %", 5, "%s %n %x %"},  {"no number", 5, "no number"},  {"", 5, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(app::FormatNumberText(c.format, c.value), c.text) << c.format;
    }
    const std::string shown = app::FormatNumberMessage(resources, "message_text_16", 3);
    EXPECT_NE(shown.find('3'), std::string::npos);
    EXPECT_EQ(shown.find("%d"), std::string::npos);
    // A key the language lacks is formatted as its own text, so no_such_key_%d with 4 becomes
    // no_such_key_4.
    EXPECT_EQ(app::FormatNumberMessage(resources, "no_such_key_%d", 4), "no_such_key_4");
}

TEST_F(DialogTest, DpiOutsideTheListIsTakenAs96WithADiagnostic) {
    // The log name includes the process id, so separate test processes never share one diagnostic
    // file.
    const fs::path logFile = fs::temp_directory_path() / ("ms_msgwnd_diag_" + std::to_string(::getpid()));
    struct Case {
        int dpi;
        int used;
        bool diagnostic;
    };
    // The values 48, 96, 144 and 192 are used as given. Both 100 and 0 fall back to 96 and write
    // the diagnostic.
    for (const Case& c : {Case{144, 144, false}, Case{96, 96, false}, Case{100, 96, true}, Case{0, 96, true},
                          Case{192, 192, false}, Case{48, 48, false}}) {
        // The file is removed before each case, so the search below only sees what this case's
        // ApplyDpi wrote.
        fs::remove(logFile);
        diag::SetTarget(logFile.string());
        CMsgWnd box;
        ASSERT_TRUE(box.Create(loop, resources, &owner));
        const ui::Rect at96 = box.GetWindowRect();
        box.ApplyDpi(c.dpi);
        EXPECT_EQ(box.GetDpi(), c.used) << c.dpi;
        EXPECT_EQ(box.GetPaintManager().GetDpi(), c.used) << c.dpi;
        // The width scales by used/96. For example, a 420-wide box at 144 dpi is 420 * 144 / 96 =
        // 630 wide.
        EXPECT_EQ(box.GetWindowRect().w, at96.w * c.used / 96) << c.dpi;
        std::ifstream in(logFile);
        std::stringstream seen;
        seen << in.rdbuf();
        EXPECT_EQ(seen.str().find("MSG_WND DPI SET ERROR") != std::string::npos, c.diagnostic) << c.dpi;
    }
    diag::SetTarget("");
    fs::remove(logFile);

    // Moved to a monitor of another DPI: scaled, and still centred on the owner (100,60 1000 x 640).
    CMsgWnd moved;
    ASSERT_TRUE(moved.Create(loop, resources, &owner));
    // After this message the box reports 192 dpi, so 420 x 220 becomes 840 x 440. Centred on the
    // owner's centre 600,380, that puts it at 600 - 420 = 180 and 380 - 220 = 160.
    moved.SendMessage(ui::kMsgDpiChanged, 0x00C000C0, 0);
    EXPECT_EQ(moved.GetDpi(), 192);
    EXPECT_EQ(uitest::RectText(moved.GetWindowRect()), "180,160,840,440");
}

// Catches each window as it is created, as the desktop would show it.
class PresenterSpy : public ui::IWindowPresenter {
  public:
    // The spy registers itself as the global presenter for its lifetime and unregisters in its
    // destructor, so later tests never call into a destroyed spy.
    PresenterSpy() { ui::SetWindowPresenter(this); }
    ~PresenterSpy() override { ui::SetWindowPresenter(nullptr); }
    void Present(ui::WindowBase& window) override {
        if (onPresent) {
            onPresent(window);
        }
    }
    void Forget(ui::WindowBase&) override {}
    std::function<void(ui::WindowBase&)> onPresent;
};

TEST_F(DialogTest, ShowMessageCentresTheBoxOnItsOwnerAndReturnsTheChoice) {
    PresenterSpy desktop;
    for (const char* button : {"confirm_btn", "cancel_btn"}) {
        std::string seen;
        // Present only posts the work, so the inspection and the click happen inside ShowMessage's
        // modal run after the box is placed.
        desktop.onPresent = [&](ui::WindowBase& window) {
            loop.Post([&window, &seen, button] {
                const ui::Rect& r = window.GetWindowRect();
                seen = std::string(window.GetWindowClassName()) + " " + uitest::RectText(r) + " " +
                       window.FindControl("MessageTitle")->GetText() + " / " +
                       window.FindControl("MessageText")->GetText() + " " +
                       (window.FindControl("cancel_btn")->IsVisible() ? "cancel" : "-");
                window.FindControl(button)->Click();
            });
        };
        // At 144 dpi the 420 x 220 box is 630 x 330. Centring it on 600,380 gives 600 - 315 = 285
        // and 380 - 165 = 215. Mode 1 shows cancel.
        const int result = app::ShowMessage(owner, "Macros", "message_text_4", 144, true, 1);
        EXPECT_EQ(result, std::string(button) == "confirm_btn" ? 1 : 0);
        // 420 x 220 at 144 dpi, centred on the owner at 100,60 1000 x 640.
        EXPECT_EQ(seen, "MsgWnd 285,215,630,330 Macros / " + resources.GetText("message_text_4").value() +
                            " cancel");
    }
}

TEST_F(DialogTest, AboutShowsTheVersionAfterTheTranslatedPrefixInEachLanguage) {
    CAboutWnd about;
    ASSERT_TRUE(about.Create(loop, resources, &owner));
    about.SetVersionText("V0101");
    ui::Control* version = about.FindControl("software_ver_label");
    EXPECT_EQ(version->GetText(), resources.GetText("software_rev_text").value() + "V0101");
    EXPECT_FALSE(about.FindControl("text_test")->IsVisible());
    EXPECT_EQ(about.GetPaintManager().GetFont(50)->family, app::kFontFamily);

    ASSERT_TRUE(resources.LoadLanguage("lan_cn.xml"));
    // After the Chinese file is loaded, the language-changed message makes the About window
    // rebuild the label from the new prefix while keeping the version it was given.
    about.SendMessage(app::kMsgLanguageChanged, 0, 0);
    EXPECT_EQ(version->GetText(), resources.GetText("software_rev_text").value() + "V0101");
    // rfind with position 0 returns 0 only when the text starts with "Version", so this checks
    // that the English prefix is gone.
    EXPECT_NE(version->GetText().rfind("Version", 0), 0u);
}

TEST_F(DialogTest, AboutButtonsMinimiseAndClose) {
    CAboutWnd about;
    ASSERT_TRUE(about.Create(loop, resources, &owner));
    // Both clicks run inside ShowModal's loop. Minimising does not end the modal run, and the
    // close click does, with result 0.
    loop.Post([&] {
        about.FindControl("minbtn")->Click();
        EXPECT_TRUE(about.IsMinimized());
        about.FindControl("closebtn")->Click();
    });
    EXPECT_EQ(about.ShowModal(), 0);
    EXPECT_TRUE(about.IsDestroyed());
    // Closing the About window ends only its own modal run, not the shared loop.
    EXPECT_FALSE(loop.IsQuitting());
}

}  // namespace
