// The desktop under Qt: popup menus from the skin's menu files, the on-screen form of each window (a
// renderer each, dropped when the window goes), modal windows over their owner, Qt's editors over the
// model's edits, and the screen's DPI reaching the model.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/Edit.h"
#include "ui/Menu.h"
#include "ui/qt/QtDesktop.h"
#include "ui/qt/QtEventLoop.h"
#include "ui/qt/QtRenderer.h"
#include "ui_test_support.h"

namespace {

using uitest::TempSkin;
using uitest::TestWindow;

// Points the model's window presenter at the given desktop for the lifetime of this object and
// clears it on destruction. Declared after the desktop, it is destroyed first, so the presenter
// never outlives the desktop it names.
struct PresenterScope {
    explicit PresenterScope(ui::IWindowPresenter* presenter) { ui::SetWindowPresenter(presenter); }
    ~PresenterScope() { ui::SetWindowPresenter(nullptr); }
};

// A press and release as the window system delivers them: through the window, where modality applies.
void ClickAt(QWidget* host, ui::Point point) {
    const QPointF local(point.x, point.y);
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        // The buttons argument is the state after the event: the left button held on the press,
        // and no button held on the release.
        QMouseEvent event(type, local, local, host->mapToGlobal(local), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(host->windowHandle(), &event);
    }
}

// Sends only a key press with no release. The text defaults to empty for keys that insert nothing,
// such as arrows.
void Key(QWidget* target, int key, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
}

void Type(QWidget* target, const QString& text) {
    for (const QChar c : text) {
        // A letter maps to its Qt key code, so 'c' gives Qt::Key_A + 2, which is Qt::Key_C. Digits
        // and other characters get key code 0 and reach the editor only through the event's text.
        Key(target, c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - 'A') : 0, QString(c));
    }
}

class QtDesktopTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // An overwrite flag of 0 keeps any QT_QPA_PLATFORM already in the environment and falls
        // back to offscreen only when it is unset.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        // QApplication keeps a reference to argc, so argc_ and argv_ are members that outlive
        // app_. argv_ points into the writable array name_.
        app_ = std::make_unique<QApplication>(argc_, argv_);
        loop_ = std::make_unique<ui::qt::QtEventLoop>();
        desktop_ = std::make_unique<ui::qt::QtDesktop>(skin_.resources);
        // Every window the tests create is presented by this desktop, which builds its host widget
        // and renderer.
        ui::SetWindowPresenter(desktop_.get());
    }
    // The presenter is cleared before the desktop it points to is destroyed. The remaining
    // teardown runs in the reverse order of SetUp, so the QApplication outlives every Qt object.
    void TearDown() override {
        ui::SetWindowPresenter(nullptr);
        desktop_.reset();
        loop_.reset();
        app_.reset();
    }
    QWidget* Host(const ui::WindowBase& window) const { return desktop_->HostFor(&window); }
    ui::Point CentreOf(ui::WindowBase& window, const char* name) {
        // Returns the centre of the control's rectangle in the window's own coordinates, which is
        // what ClickAt expects.
        return window.FindControl(name)->GetPos().Center();
    }

    TempSkin skin_;
    int argc_ = 1;
    char name_[16] = "qt_desktop";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
    std::unique_ptr<ui::qt::QtEventLoop> loop_;
    std::unique_ptr<ui::qt::QtDesktop> desktop_;
};

TEST_F(QtDesktopTest, MenuShowsTheSkinItemsAndDeliversTheChoiceAfterItClosed) {
    skin_.Write("lan_en.xml", R"(<Language name="English"><Text id="about_menu" value="About"/></Language>)");
    // Only five entries are expected from this menu: "hidden" is left out, "off" appears disabled,
    // "about_menu" takes its text from the language file, and the "&amp;" in the XML is a single
    // "&".
    skin_.Write("menu.xml", R"(<Menu bkcolor="#102030" textcolor="#E0E0E0" hotbkcolor="#0099FF"
    hottextcolor="#FFFFFF" bordercolor="#405060" fontsize="14" itemheight="30" minwidth="160">
  <MenuElement name="about_menu" textid="about_menu"/>
  <MenuElement name="hidden" text="Hidden" visible="false"/>
  <MenuElement name="off" text="Off" enabled="false"/>
  <MenuSeparator/>
  <MenuElement name="more" text="More"><MenuElement name="inner" text="Inner"/></MenuElement>
  <MenuElement name="exit" text="Save &amp; exit" userdata="u1"/>
</Menu>)");
    ASSERT_TRUE(skin_.resources.LoadLanguage("lan_en.xml"));
    std::string error;
    const auto menu = ui::Menu::Load(skin_.resources, "menu.xml", &error);
    ASSERT_TRUE(menu) << error;

    std::vector<ui::MenuCommand> chosen;
    desktop_->PopupMenu(*menu, ui::Point{20, 20}, [&](const ui::MenuCommand& c) { chosen.push_back(c); });
    QMenu* popup = desktop_->GetOpenMenu();
    ASSERT_NE(popup, nullptr);
    std::vector<std::string> shown;
    for (QAction* action : popup->actions()) {
        // QMenu treats a single "&" as a shortcut marker, so a literal ampersand appears doubled
        // in the action text. Replacing "&&" undoes that for the comparison.
        shown.push_back(action->isSeparator() ? "|"
                                              : action->text().replace("&&", "&").toStdString() +
                                                    (action->menu() != nullptr ? ">" : "") +
                                                    (action->isEnabled() ? "" : "(off)"));
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"About", "Off(off)", "|", "More>", "Save & exit"}));
    // The fourth entry, "More", carries the nested element as its own submenu.
    EXPECT_EQ(popup->actions()[3]->menu()->actions()[0]->text(), "Inner");

    // The skin's colours and sizes: border, background, the item under the pointer.
    QAction* about = popup->actions()[0];
    const QRect aboutBox = popup->actionGeometry(about);
    EXPECT_EQ(aboutBox.height(), 30);
    EXPECT_GE(popup->width(), 160);
    QImage image = popup->grab().toImage();
    // The top pixel row at mid-width is the border colour, #405060.
    EXPECT_EQ(image.pixelColor(popup->width() / 2, 0), QColor(0x40, 0x50, 0x60));
    // The sample is taken 4 pixels inside the item's right edge, clear of the text, where only the
    // item background, #102030, is drawn.
    EXPECT_EQ(image.pixelColor(aboutBox.right() - 4, aboutBox.center().y()), QColor(0x10, 0x20, 0x30));
    // Making the item active highlights it as hovering would, so the same pixel takes the hot
    // background, #0099FF.
    popup->setActiveAction(about);
    image = popup->grab().toImage();
    EXPECT_EQ(image.pixelColor(aboutBox.right() - 4, aboutBox.center().y()), QColor(0x00, 0x99, 0xFF));

    // Down from "About" passes the disabled item and the separator; Return chooses.
    Key(popup, Qt::Key_Down);
    // The first Down goes from "About" to "More". This second Down goes on to "Save & exit".
    Key(popup, Qt::Key_Down);
    Key(popup, Qt::Key_Return);
    EXPECT_FALSE(popup->isVisible());
    EXPECT_TRUE(chosen.empty()) << "the choice arrives once the menu has closed";
    // The choice is queued behind the menu's closing and reaches the callback only when events are
    // processed.
    QApplication::processEvents();
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].name, "exit");
    EXPECT_EQ(chosen[0].userData, "u1");
    EXPECT_EQ(chosen[0].text, "Save & exit");
    // The desktop forgets the menu once it has closed.
    EXPECT_EQ(desktop_->GetOpenMenu(), nullptr);

    // Opened at the screen's corner it stays on the screen; Escape chooses nothing.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Opening the menu one pixel inside the bottom-right corner would overflow the screen with a
    // menu at least 160 wide, so the desktop has to move it back onto the screen.
    desktop_->PopupMenu(*menu, ui::Point{screen.right() - 1, screen.bottom() - 1},
                        [&](const ui::MenuCommand& c) { chosen.push_back(c); });
    popup = desktop_->GetOpenMenu();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(screen.contains(popup->geometry())) << popup->geometry().x() << "," << popup->geometry().y();
    Key(popup, Qt::Key_Escape);
    QApplication::processEvents();
    // The count is still the single earlier choice, so Escape delivered nothing.
    EXPECT_EQ(chosen.size(), 1u);
}

TEST_F(QtDesktopTest, EachWindowHasARendererUntilItIsDestroyed) {
    // The caption attribute marks the top 30 pixels as a caption band, and the close button sits
    // inside it.
    skin_.Write("main.xml", R"(<Window size="300,200" caption="0,0,0,30" title="Sorvek test">
  <VerticalLayout><HorizontalLayout height="30"><Control/><Button name="closebtn" width="30"/></HorizontalLayout>
  <Label name="body" text="body"/></VerticalLayout></Window>)");
    skin_.Write("framed.xml", R"(<Window size="200,100"><Button name="closebtn"/></Window>)");
    TestWindow main("main.xml");
    ASSERT_TRUE(main.Create(*loop_, skin_.resources)) << main.GetError();
    ui::qt::QtRenderer* renderer = desktop_->RendererFor(main);
    ASSERT_NE(renderer, nullptr);
    QWidget* mainHost = renderer->GetHost();
    // Each control gets a widget that is a direct child of the window's host.
    EXPECT_EQ(renderer->WidgetFor(main.FindControl("body"))->parentWidget(), mainHost);
    EXPECT_EQ(mainHost->windowTitle(), "Sorvek test");
    EXPECT_TRUE(mainHost->windowFlags().testFlag(Qt::FramelessWindowHint)) << "the skin draws the title bar";
    main.ShowWindow(true);
    QApplication::processEvents();
    EXPECT_TRUE(mainHost->isVisible());

    // The window manager moves it: the model has it where it is.
    mainHost->move(40, 50);
    EXPECT_EQ(main.GetWindowRect().x, 40);
    EXPECT_EQ(main.GetWindowRect().y, 50);

    // An owned window is the owner's transient; its own close button destroys it from inside the
    // renderer's input handling, and its renderer and widgets go once that has returned.
    TestWindow owned("framed.xml");
    // Close is called from inside the click notification, which runs within the renderer's
    // handling of the mouse event.
    owned.onNotify = [&](ui::Notification& n) {
        if (n.type == "click") {
            owned.Close(3);
        }
    };
    ASSERT_TRUE(owned.Create(*loop_, skin_.resources, &main));
    // The QPointer resets itself to null when the widget is deleted, which lets the test observe
    // the deferred deletion.
    QPointer<QWidget> ownedHost = Host(owned);
    ASSERT_TRUE(ownedHost);
    EXPECT_EQ(ownedHost->parentWidget(), mainHost);
    EXPECT_TRUE(ownedHost->isWindow());
    // Unlike main.xml, framed.xml sets no caption, and this window keeps the frame the window
    // system draws.
    EXPECT_FALSE(ownedHost->windowFlags().testFlag(Qt::FramelessWindowHint));
    owned.ShowWindow(true);
    QApplication::processEvents();
    ClickAt(ownedHost, CentreOf(owned, "closebtn"));
    EXPECT_TRUE(owned.IsDestroyed());
    // The renderer is gone from the desktop's lookup at once, but its host survives, only hidden,
    // until the event loop runs. The widget whose handler is still on the stack is therefore not
    // deleted under it.
    EXPECT_EQ(desktop_->RendererFor(owned), nullptr);
    ASSERT_TRUE(ownedHost);
    EXPECT_FALSE(ownedHost->isVisible());
    QApplication::processEvents();
    EXPECT_FALSE(ownedHost) << "the renderer and its host were deleted";
    // Destroying the owned window leaves the owner's renderer in place.
    EXPECT_EQ(desktop_->RendererFor(main), renderer);

    // A window deleted without being closed leaves no renderer behind.
    {
        // This window goes out of scope without Close being called; its renderer must still be
        // released.
        TestWindow passing("framed.xml");
        ASSERT_TRUE(passing.Create(*loop_, skin_.resources));
        EXPECT_NE(desktop_->RendererFor(passing), nullptr);
    }
    // Runs any deletion still pending so it happens before TearDown destroys the desktop.
    QApplication::processEvents();
}

TEST_F(QtDesktopTest, ModalWindowBlocksItsOwnerAndReturnsTheCloseCode) {
    skin_.Write("owner.xml", R"(<Window size="300,200"><Button name="ownerbtn"/></Window>)");
    skin_.Write("dialog.xml", R"(<Window size="200,100"><Button name="ok"/></Window>)");
    TestWindow owner("owner.xml");
    ASSERT_TRUE(owner.Create(*loop_, skin_.resources));
    owner.ShowWindow(true);
    TestWindow dialog("dialog.xml");
    dialog.onNotify = [&](ui::Notification& n) {
        if (n.type == "click") {
            dialog.Close(7);
        }
    };
    ASSERT_TRUE(dialog.Create(*loop_, skin_.resources, &owner));
    QWidget* ownerHost = Host(owner);
    QWidget* dialogHost = Host(dialog);
    QApplication::processEvents();
    // Discards the notes gathered during setup, so the later checks see only the clicks made here.
    owner.TakeNotes();

    std::vector<std::string> ownerNotesWhileModal;
    QWidget* modalWidget = nullptr;
    // ShowModal blocks in its own loop until the dialog closes. Posted work runs inside that loop,
    // while the dialog is modal.
    loop_->Post([&] {
        ClickAt(ownerHost, CentreOf(owner, "ownerbtn"));
        ownerNotesWhileModal = owner.TakeNotes();
        modalWidget = QApplication::activeModalWidget();
        ClickAt(dialogHost, CentreOf(dialog, "ok"));
    });
    EXPECT_EQ(dialog.ShowModal(), 7);
    EXPECT_EQ(modalWidget, dialogHost);
    // The streamed message is evaluated only when the expectation fails, that is only when the
    // vector is non-empty, so front() is never called on an empty vector.
    EXPECT_TRUE(ownerNotesWhileModal.empty()) << ownerNotesWhileModal.front();

    QApplication::processEvents();
    // Modality ends once the dialog has closed and the pending events have been processed.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    ClickAt(ownerHost, CentreOf(owner, "ownerbtn"));
    const auto notes = owner.TakeNotes();
    EXPECT_NE(std::find(notes.begin(), notes.end(), "click:ownerbtn"), notes.end());
}

TEST_F(QtDesktopTest, TypingInQtsEditorsKeepsTheModelsLimits) {
    struct Case {
        const char* what;
        const char* element;  // Edit or RichEdit
        const char* attributes;
        QString start;
        int caret;  // in Qt's positions
        QString typed;
        std::string expected;
        int textChanges;
    };
    // In the code-point case, the emoji is two UTF-16 units but one code point, so caret 2 sits
    // between it and "b". With a limit of 3 code points, "c" brings the count from 2 to 3 and "d"
    // is refused, which gives one change.
    const std::vector<Case> cases = {
        {"a full field refuses, keeping its tail", "Edit", R"(maxchar="5")", "abcde", 2, "x", "abcde", 0},
        {"a full rich field refuses, keeping its tail", "RichEdit", R"(maxchar="5")", "abcde", 2, "x",
         "abcde", 0},
        {"up to the limit", "RichEdit", R"(maxchar="3")", "", 0, "abcde", "abc", 3},
        {"digits only", "RichEdit", R"(numberonly="true")", "", 0, "a1b2", "12", 2},
        {"digits only, one line", "Edit", R"(numberonly="true")", "", 0, "a1b2", "12", 2},
        {"read only", "RichEdit", R"(readonly="true")", "ab", 1, "c", "ab", 0},
        {"code points, not UTF-16 units", "RichEdit", R"(maxchar="3")",
         QString::fromUtf8("\xF0\x9F\x98\x80"
                           "b"),
         2, "cd",
         "\xF0\x9F\x98\x80"
         "cb",
         1},
        {"typing in the middle", "RichEdit", "", "ad", 1, "bc", "abcd", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Rewrites the same skin file for each case. For the first case this yields <Edit
        // name="field" height="100" maxchar="5"/>.
        skin_.Write("edit.xml", std::string(R"(<Window size="300,200"><VerticalLayout><)") + c.element +
                                    R"( name="field" height="100" )" + c.attributes +
                                    "/></VerticalLayout></Window>");
        TestWindow window("edit.xml");
        ASSERT_TRUE(window.Create(*loop_, skin_.resources)) << window.GetError();
        auto* edit = window.Find<ui::Edit>("field");
        edit->SetText(c.start.toStdString());
        window.ShowWindow(true);
        QApplication::processEvents();
        ui::qt::QtRenderer* renderer = desktop_->RendererFor(window);
        QWidget* editor = nullptr;
        // A one-line Edit gets a QLineEdit and a RichEdit gets a QPlainTextEdit. Each branch
        // places the caret through its own editor's API.
        if (QLineEdit* line = renderer->EditorFor(edit)) {
            line->setCursorPosition(c.caret);
            editor = line;
        } else if (QPlainTextEdit* rich = renderer->RichEditorFor(edit)) {
            QTextCursor cursor = rich->textCursor();
            cursor.setPosition(c.caret);
            rich->setTextCursor(cursor);
            editor = rich;
        }
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(std::string(c.element) == "RichEdit", dynamic_cast<QPlainTextEdit*>(editor) != nullptr);
        // Drops the notes caused by creation and SetText, so only typing is counted.
        window.TakeNotes();
        Type(editor, c.typed);
        EXPECT_EQ(edit->GetRawText(), c.expected);
        const QString shown = dynamic_cast<QLineEdit*>(editor) != nullptr
                                  ? static_cast<QLineEdit*>(editor)->text()
                                  : static_cast<QPlainTextEdit*>(editor)->toPlainText();
        EXPECT_EQ(shown.toStdString(), c.expected) << "the editor shows what the model kept";
        const auto notes = window.TakeNotes();
        // Each accepted keystroke gives one textchanged note. For example, "abcde" under maxchar 3
        // gives three notes, and refused keys give none.
        EXPECT_EQ(std::count(notes.begin(), notes.end(), "textchanged:field"), c.textChanges);
    }
}

TEST_F(QtDesktopTest, ReturnInARichEditIsALineBreakOnlyWhenItWantsOne) {
    for (const bool wantReturn : {false, true}) {
        SCOPED_TRACE(wantReturn ? "wantreturn" : "no wantreturn");
        skin_.Write("rich.xml", std::string(R"(<Window size="300,200"><RichEdit name="field" wantreturn=")") +
                                    (wantReturn ? "true" : "false") + R"("/></Window>)");
        TestWindow window("rich.xml");
        ASSERT_TRUE(window.Create(*loop_, skin_.resources)) << window.GetError();
        window.ShowWindow(true);
        QApplication::processEvents();
        auto* edit = window.Find<ui::Edit>("field");
        QPlainTextEdit* editor = desktop_->RendererFor(window)->RichEditorFor(edit);
        ASSERT_NE(editor, nullptr);
        Type(editor, "a");
        // The Return key carries "\r" as its text, the way the window system delivers it.
        Key(editor, Qt::Key_Return, "\r");
        Type(editor, "b");
        // With wantreturn the key becomes "\n" in the text. Without it, the key is kept out of the
        // text and reported as a "return:field" note.
        EXPECT_EQ(edit->GetRawText(), wantReturn ? "a\nb" : "ab");
        const auto notes = window.TakeNotes();
        EXPECT_EQ(std::count(notes.begin(), notes.end(), "return:field"), wantReturn ? 0 : 1);
    }
}

TEST_F(QtDesktopTest, FileDialogsOverTheOwnerWithTheFiltersGiven) {
    skin_.Write("owner.xml", R"(<Window size="300,200"><Button name="ok"/></Window>)");
    // The file exists so that accepting it in the open dialog yields a real path.
    skin_.Write("files/a.json", "{}");
    TestWindow owner("owner.xml");
    ASSERT_TRUE(owner.Create(*loop_, skin_.resources));
    owner.ShowWindow(true);
    // The fields are the title, the filters as name and pattern pairs, the starting directory, and
    // a default file name.
    const ui::FileDialogOptions options{
        "Import",
        {{"Profile Files(*.json)", "*.json;"}, {"Macro Files", "*.mac;*.txt"}},
        skin_.Path("files"),
        "b.json"};
    struct Seen {
        QStringList filters;
        QString selectedFilter;
        QStringList selected;
        bool overOwner = false;
    };
    // Answers the dialog once it is up: accepts `file` or, when empty, cancels.
    auto answer = [&](Seen& seen, const QString& file) {
        // OpenFileDialog and SaveFileDialog block in the dialog's own loop. A zero-delay timer set
        // beforehand fires inside that loop, when the dialog is the active modal widget. The file
        // is captured by value, and the owner's host is looked up now.
        QTimer::singleShot(0, [&seen, file, ownerHost = Host(owner)] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            seen = {dialog->nameFilters(), dialog->selectedNameFilter(), dialog->selectedFiles(),
                    dialog->parentWidget() == ownerHost};
            if (file.isEmpty()) {
                dialog->reject();
            } else {
                dialog->selectFile(file);
                static_cast<QDialog*>(dialog)->accept();  // QFileDialog::accept, as its button does
            }
        });
    };
    Seen seen;
    answer(seen, QString::fromStdString(skin_.Path("files/a.json")));
    EXPECT_EQ(desktop_->OpenFileDialog(&owner, options), skin_.Path("files/a.json"));
    // A name that already shows its patterns is kept as given. "Macro Files" gets its patterns
    // appended in parentheses, with the semicolons turned into spaces.
    EXPECT_EQ(seen.filters, QStringList({"Profile Files(*.json)", "Macro Files (*.mac *.txt)"}));
    EXPECT_EQ(seen.selectedFilter, "Profile Files(*.json)");
    EXPECT_TRUE(seen.overOwner);

    // c.json does not exist; the save dialog accepts a new name.
    answer(seen, QString::fromStdString(skin_.Path("files/c.json")));
    EXPECT_EQ(desktop_->SaveFileDialog(&owner, options), skin_.Path("files/c.json"));
    // Before the answer, the dialog had the default name "b.json" selected within the starting
    // directory.
    EXPECT_EQ(seen.selected, QStringList({QString::fromStdString(skin_.Path("files/b.json"))}));

    // An empty file makes the answer reject the dialog, and the result is then no path.
    answer(seen, {});
    EXPECT_EQ(desktop_->OpenFileDialog(&owner, options), std::nullopt);
}

TEST(QtDesktopEnvironment, PrefersX11AndSwitchesOffQtsOwnScaling) {
    struct Case {
        const char* display;
        const char* wayland;
        const char* platform;
        const char* expected;  // QT_QPA_PLATFORM afterwards; nullptr: unset
    };
    // DISPLAY alone selects "xcb". Both displays give "xcb;wayland", X11 first. Wayland alone
    // leaves the variable unset. A platform that is already set is kept unchanged.
    const std::vector<Case> cases = {
        {":1", nullptr, nullptr, "xcb"},           {":1", "wayland-0", nullptr, "xcb;wayland"},
        {nullptr, "wayland-0", nullptr, nullptr},  {":1", "wayland-0", "wayland", "wayland"},
        {":1", nullptr, "offscreen", "offscreen"},
    };
    // These variables are saved here and restored after the cases, so the rest of the run sees its
    // original environment.
    const char* names[] = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "QT_ENABLE_HIGHDPI_SCALING"};
    std::vector<std::optional<std::string>> saved;
    for (const char* name : names) {
        const char* value = std::getenv(name);
        saved.push_back(value != nullptr ? std::optional<std::string>(value) : std::nullopt);
    }
    auto set = [](const char* name, const char* value) {
        // Applies a name and value pair, where a null value unsets the variable instead of setting
        // an empty string.
        value != nullptr ? setenv(name, value, 1) : unsetenv(name);
    };
    for (const Case& c : cases) {
        set("DISPLAY", c.display);
        set("WAYLAND_DISPLAY", c.wayland);
        set("QT_QPA_PLATFORM", c.platform);
        ui::qt::PrepareEnvironment();
        const char* platform = std::getenv("QT_QPA_PLATFORM");
        EXPECT_EQ(platform != nullptr ? std::string(platform) : "(unset)",
                  c.expected != nullptr ? c.expected : "(unset)")
            << (c.display ? c.display : "-") << " " << (c.wayland ? c.wayland : "-");
        // Whatever the platform, the preparation switches Qt's own scaling off.
        EXPECT_STREQ(std::getenv("QT_ENABLE_HIGHDPI_SCALING"), "0");
    }
    for (size_t i = 0; i < saved.size(); ++i) {
        set(names[i], saved[i] ? saved[i]->c_str() : nullptr);
    }
}

TEST(QtDesktopScreens, TheScreensDpiReachesTheModel) {
    TempSkin skin;
    // The offscreen platform reads this file as its screens: a 144 DPI screen at the origin and a
    // 96 DPI screen to its right, starting at x 1600.
    skin.Write("screens.json", R"({"screens": [
  {"name": "wide", "x": 0, "y": 0, "width": 1600, "height": 1000, "logicalDpi": 144},
  {"name": "plain", "x": 1600, "y": 0, "width": 800, "height": 600, "logicalDpi": 96}]})");
    skin.Write("window.xml", R"(<Window size="200,100"><Button name="ok"/></Window>)");
    const char* saved = std::getenv("QT_ENABLE_HIGHDPI_SCALING");
    const std::string savedValue = saved != nullptr ? saved : "";
    setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);  // as PrepareEnvironment leaves it
    // Passed to QApplication as "-platform offscreen:configfile=<path>". argv needs writable
    // strings, so platform.data() is used; the string must live as long as the application.
    std::string platform = "offscreen:configfile=" + skin.Path("screens.json");
    char name[] = "qt_desktop";
    char option[] = "-platform";
    char* argv[] = {name, option, platform.data(), nullptr};
    int argc = 3;
    {
        // The scope destroys the window, the presenter scope, the desktop, the loop and then the
        // application, in that order, before the environment is restored below.
        QApplication app(argc, argv);
        ui::qt::QtEventLoop loop;
        ui::qt::QtDesktop desktop(skin.resources);
        PresenterScope presenting(&desktop);
        TestWindow window("window.xml");
        ASSERT_TRUE(window.Create(loop, skin.resources));
        EXPECT_EQ(window.GetPaintManager().GetDpi(), 144);
        // The 200 by 100 window is scaled by 144/96 = 1.5, which gives 300 by 150.
        EXPECT_EQ(window.GetWindowRect().w, 300);
        EXPECT_EQ(window.GetWindowRect().h, 150);
        window.ShowWindow(true);
        QApplication::processEvents();

        // Onto the other screen: the window hears the desktop's DPI change and scales.
        window.MoveWindow(1700, 100);
        QApplication::processEvents();
        EXPECT_EQ(window.GetPaintManager().GetDpi(), 96);
        EXPECT_EQ(window.GetMonitorRect(), (ui::Rect{1600, 0, 800, 600}));
    }
    // The old value, or its absence, is put back only after the application has gone.
    saved != nullptr ? setenv("QT_ENABLE_HIGHDPI_SCALING", savedValue.c_str(), 1)
                     : unsetenv("QT_ENABLE_HIGHDPI_SCALING");
}

}  // namespace
