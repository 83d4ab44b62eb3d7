// The Qt renderer mirrors the model: one widget per control at the model's rectangle through adds,
// removals, hiding and resizes; mouse input on the window reaches the model as a user's click; paint
// shows the skin's colours and images.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "ui/Button.h"
#include "ui/Container.h"
#include "ui/Edit.h"
#include "ui/Label.h"
#include "ui/List.h"
#include "ui/PaintManager.h"
#include "ui/ResourceManager.h"
#include "ui/qt/QtEventLoop.h"
#include "ui/qt/QtRenderer.h"

namespace {

// Records what the model reports, in arrival order: the sender's name for each click, and the type
// for each text change or Return from an edit. Every other notification type is ignored.
class Clicks : public ui::INotifyListener {
  public:
    void Notify(ui::Notification& n) override {
        if (n.type == "click") {
            names.push_back(n.sender->GetName());
        } else if (n.type == "textchanged" || n.type == "return") {
            edits.push_back(n.type);
        }
    }
    std::vector<std::string> names;
    std::vector<std::string> edits;
};

// Creates a T, names it, gives it a fixed height unless height is 0, and moves it into parent. The
// pointer Add hands back is kept as a handle while the parent owns the control.
template <typename T>
T* AddNamed(ui::Container* parent, const std::string& name, int height = 0) {
    auto control = std::make_unique<T>();
    control->SetName(name);
    if (height != 0) {
        control->SetFixedHeight(height);
    }
    return static_cast<T*>(parent->Add(std::move(control)));
}

class QtRendererTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The last argument 0 keeps a platform already chosen in the environment; otherwise Qt
        // runs offscreen, so no display is needed.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        // QApplication keeps a reference to argc, which is why argc_ and argv_ are fixture members
        // that outlive it rather than locals.
        app_ = std::make_unique<QApplication>(argc_, argv_);
        loop_ = std::make_unique<ui::qt::QtEventLoop>();
        manager_.SetEventLoop(loop_.get());
        manager_.AddNotifier(&clicks_);
        renderer_ = std::make_unique<ui::qt::QtRenderer>(manager_);
        // A vertical column: button a 40 high, label b 30 high, a horizontal row of buttons c and
        // d with no fixed height, and an edit 30 high.
        auto root = std::make_unique<ui::VerticalLayout>();
        root->SetName("root");
        a_ = AddNamed<ui::Button>(root.get(), "a", 40);
        b_ = AddNamed<ui::Label>(root.get(), "b", 30);
        row_ = AddNamed<ui::HorizontalLayout>(root.get(), "row");
        c_ = AddNamed<ui::Button>(row_, "c");
        d_ = AddNamed<ui::Button>(row_, "d");
        edit_ = AddNamed<ui::Edit>(root.get(), "edit", 30);
        manager_.AttachRoot(std::move(root));
        host()->resize(400, 300);
        host()->show();
        // Lets the queued resize and show reach the renderer before any test looks at widgets.
        QApplication::processEvents();
    }
    // Teardown runs against construction: the listener leaves and the tree is detached before the
    // renderer goes, and every widget is gone before the QApplication is destroyed.
    void TearDown() override {
        manager_.RemoveNotifier(&clicks_);
        manager_.DetachRoot();
        renderer_.reset();
        loop_.reset();
        app_.reset();
    }

    QWidget* host() const { return renderer_->GetHost(); }

    // Every control has its widget, at its rectangle, shown exactly when the control is.
    void ExpectInStep(ui::Control* control, int& count) {
        // Counts every control in the tree, hidden ones included, so the total can be compared
        // with the renderer's widget count.
        ++count;
        QWidget* widget = renderer_->WidgetFor(control);
        ASSERT_NE(widget, nullptr) << control->GetName();
        // isVisibleTo(host) follows hidden ancestors as IsVisibleInTree does, so a child of a
        // hidden row must read as hidden although it was never hidden itself.
        EXPECT_EQ(widget->isVisibleTo(host()), control->IsVisibleInTree()) << control->GetName();
        // Geometry is compared only for visible controls; a hidden control's rectangle need not
        // match its widget.
        if (control->IsVisibleInTree()) {
            const ui::Rect r = control->GetPos();
            EXPECT_EQ(widget->geometry(), QRect(r.x, r.y, r.w, r.h)) << control->GetName();
        }
        // Recurses depth-first so nested controls such as c and d inside the row are checked too.
        if (auto* container = dynamic_cast<ui::Container*>(control)) {
            for (int i = 0; i < container->GetCount(); ++i) {
                ExpectInStep(container->GetItemAt(i), count);
            }
        }
    }
    void ExpectInStep() {
        // Flushes queued events first, because model changes may reach the widgets through the
        // event loop.
        QApplication::processEvents();
        int count = 0;
        ExpectInStep(manager_.GetRoot(), count);
        // Equal counts mean no widget is left over for a removed control and none is missing for
        // an added one.
        EXPECT_EQ(renderer_->WidgetCount(), static_cast<size_t>(count));
    }
    void SendMouse(QEvent::Type type, const ui::Control* at, Qt::MouseButton button = Qt::LeftButton) {
        // Control rectangles are in host coordinates, so the centre is used directly as the
        // event's local position.
        const ui::Point p = at->GetPos().Center();
        const QPointF local(p.x, p.y);
        // On release the held-buttons mask is empty because the button has just come up; on press
        // and move it holds the button.
        QMouseEvent event(type, local, host()->mapToGlobal(local), button,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button),
                          Qt::NoModifier);
        QApplication::sendEvent(host(), &event);
    }
    // Samples the centre pixel of a fresh grab of the whole host, after pending repaints have run.
    QColor PixelAt(const ui::Control* control) {
        QApplication::processEvents();
        const ui::Point p = control->GetPos().Center();
        return host()->grab().toImage().pixelColor(p.x, p.y);
    }

    int argc_ = 1;
    char name_[16] = "qt_renderer";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
    std::unique_ptr<ui::qt::QtEventLoop> loop_;
    ui::PaintManager manager_;
    Clicks clicks_;
    std::unique_ptr<ui::qt::QtRenderer> renderer_;
    ui::Button* a_ = nullptr;
    ui::Label* b_ = nullptr;
    ui::HorizontalLayout* row_ = nullptr;
    ui::Button* c_ = nullptr;
    ui::Button* d_ = nullptr;
    ui::Edit* edit_ = nullptr;
};

TEST_F(QtRendererTest, WidgetsFollowTheModelThroughChanges) {
    EXPECT_EQ(manager_.GetClientSize(), (ui::Size{400, 300}));
    // The row spans the 400-pixel width and splits it between c and d, so c is 200 wide.
    EXPECT_EQ(c_->GetPos().w, 200);
    ExpectInStep();

    b_->SetVisible(false);  // the row moves up into the label's room
    ExpectInStep();
    row_->SetVisible(false);  // hiding a container hides its children's widgets too
    ExpectInStep();
    row_->SetVisible(true);

    // Removing c must drop its widget, and d then takes the whole row, 400 wide.
    row_->Remove(c_);
    c_ = nullptr;
    ExpectInStep();
    EXPECT_EQ(d_->GetPos().w, 400);

    // e joins d in the row; once the host is widened to 500, each of the two is 250 wide.
    auto* e = AddNamed<ui::Button>(row_, "e");
    // Added first among the root's children, under "a": its widget must stack below a's although it
    // was made last.
    auto under = std::make_unique<ui::Control>();
    under->SetName("under");
    under->SetFloat(true);
    under->SetFloatPos({0, 0, 50, 20});
    ui::Control* floating = static_cast<ui::Container*>(manager_.GetRoot())->AddAt(std::move(under), 0);
    ExpectInStep();
    // Qt stacks sibling widgets in the order of their parent's children list, so a lower index
    // means lower in the stack.
    const QObjectList& stacking = host()->children();
    EXPECT_LT(stacking.indexOf(renderer_->WidgetFor(floating)), stacking.indexOf(renderer_->WidgetFor(a_)));
    EXPECT_GT(stacking.indexOf(renderer_->WidgetFor(e)), stacking.indexOf(renderer_->WidgetFor(row_)));

    // Resizing the host resizes the model's client area, and the layout follows.
    host()->resize(500, 200);
    ExpectInStep();
    EXPECT_EQ(e->GetPos().w, 250);
}

TEST_F(QtRendererTest, MouseOnTheWindowClicksThroughTheModel) {
    // A move over a makes it hot; a press pushes it and gives it focus; the release over the same
    // button produces the click.
    SendMouse(QEvent::MouseMove, a_);
    EXPECT_TRUE(a_->IsHot());
    SendMouse(QEvent::MouseButtonPress, a_);
    EXPECT_TRUE(a_->IsPushed());
    EXPECT_EQ(manager_.GetFocus(), a_);
    SendMouse(QEvent::MouseButtonRelease, a_);
    EXPECT_EQ(clicks_.names, std::vector<std::string>{"a"});
    // The keyboard goes to the focused control: Return activates the button the click focused.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Return is sent to the host, not to a button's widget, and is routed to the focused control
    // a, giving a second click.
    QApplication::sendEvent(host(), &enter);
    EXPECT_EQ(clicks_.names, (std::vector<std::string>{"a", "a"}));
    // Reset to one click so the later checks compare against a known list.
    clicks_.names = {"a"};

    // Pressed on one button and released over another: the press stays with the first, no click.
    SendMouse(QEvent::MouseButtonPress, c_);
    SendMouse(QEvent::MouseMove, d_);
    // While the press is held, leaving c drops its pushed look, and d does not turn hot because
    // the mouse still belongs to c.
    EXPECT_FALSE(c_->IsPushed());
    EXPECT_FALSE(d_->IsHot());
    SendMouse(QEvent::MouseButtonRelease, d_);
    EXPECT_EQ(clicks_.names, std::vector<std::string>{"a"});
    // After the release the press ends, and d, now under the cursor, becomes hot while a is not.
    EXPECT_TRUE(d_->IsHot());
    EXPECT_FALSE(a_->IsHot());

    // A disabled button takes neither press nor release, so the click list stays unchanged.
    d_->SetEnabled(false);
    SendMouse(QEvent::MouseButtonPress, d_);
    SendMouse(QEvent::MouseButtonRelease, d_);
    EXPECT_EQ(clicks_.names, std::vector<std::string>{"a"});
}

TEST_F(QtRendererTest, TypingInTheEditorGoesThroughTheModelsLimits) {
    // An Edit is shown through a real QLineEdit, reached with EditorFor.
    QLineEdit* editor = renderer_->EditorFor(edit_);
    ASSERT_NE(editor, nullptr);
    auto type = [&](Qt::Key key, const QString& text) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(editor, &event);
    };
    // Five characters is the model's limit for the rest of the test.
    edit_->SetMaxChar(5);
    edit_->SetText("abc");  // by code: shown, no notification
    QApplication::processEvents();
    EXPECT_EQ(editor->text(), "abc");
    EXPECT_TRUE(clicks_.edits.empty());

    // The cursor is put at the end, so typed text is appended.
    editor->setCursorPosition(3);
    type(Qt::Key_D, "d");
    EXPECT_EQ(edit_->GetRawText(), "abcd");
    ASSERT_FALSE(clicks_.edits.empty());
    EXPECT_EQ(clicks_.edits.back(), "textchanged");
    // "abcd" plus "efg" would make 7 characters; the model keeps only "e" to reach its limit of 5,
    // and the editor is set back to the model's text.
    type(Qt::Key_E, "efg");  // past the model's limit: the editor shows what the model kept
    EXPECT_EQ(edit_->GetRawText(), "abcde");
    EXPECT_EQ(editor->text(), "abcde");
    type(Qt::Key_Return, "\r");
    EXPECT_EQ(clicks_.edits.back(), "return");

    edit_->SetReadOnly(true);
    QApplication::processEvents();
    EXPECT_TRUE(editor->isReadOnly());
    clicks_.edits.clear();
    // setText alone does not emit textEdited, so the signal is emitted by hand to stand for typing
    // reaching a read-only model.
    editor->setText("zz");  // even if text reaches the editor, a read-only model keeps its text
    emit editor->textEdited("zz");
    EXPECT_EQ(edit_->GetRawText(), "abcde");
    EXPECT_EQ(editor->text(), "abcde");
}

TEST_F(QtRendererTest, PaintsTheSkinColoursAndImages) {
    // The skin lives under the framework's temporary directory and holds one solid red 10-by-10
    // SVG.
    const auto skin = std::filesystem::path(testing::TempDir()) / "qt_renderer_skin";
    std::filesystem::create_directories(skin);
    std::ofstream(skin / "red.svg") << R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">)"
                                    << R"(<rect width="10" height="10" fill="#ff0000"/></svg>)";
    ui::ResourceManager resources;
    resources.SetSkinFolder(skin.string());
    // Images are read through these resources; they are unset at the end, before the local
    // ResourceManager is destroyed.
    manager_.SetResources(&resources);

    // Colours are written as alpha, then red, green and blue, so 0xff0099ff paints an opaque 0x00,
    // 0x99, 0xff.
    a_->SetBkColor(0xff0099ff);
    EXPECT_EQ(PixelAt(a_), QColor(0x00, 0x99, 0xff));
    a_->SetEnabled(false);
    a_->SetImage("disabledimage", "red.svg");  // the state's image over the colour
    // A disabled button draws its disabled-state image, and the red pixel shows the image covering
    // the background colour.
    EXPECT_EQ(PixelAt(a_), QColor(0xff, 0x00, 0x00));
    b_->SetImage("bkimage", "missing.svg");  // a missing image draws nothing rather than failing
    b_->SetBkColor(0xff2ecc71);
    EXPECT_EQ(PixelAt(b_), QColor(0x2e, 0xcc, 0x71));
    b_->SetImage("bkimage", "file='red.svg'");  // as code sets a state's image: the description's file
    EXPECT_EQ(PixelAt(b_), QColor(0xff, 0x00, 0x00));
    manager_.SetResources(nullptr);
}

// The text's ink lies where the alignment words put it.
TEST_F(QtRendererTest, TextFollowsTheAlignmentWords) {
    struct Case {
        const char* align;
        bool left;  // ink only in the left half (else only in the right half or centred across the middle)
        bool centred;
    };
    // Alignment "vcenter" alone is expected to keep the ink in the left half, so horizontal
    // placement defaults to left.
    const Case cases[] = {
        {"left vcenter", true, false},
        {"vcenter", true, false},
        {"center", false, true},
        {"right vcenter", false, false},
    };
    // White text on black: any pixel with lightness above 128 counts as ink.
    b_->SetText("IIII");
    b_->SetTextColor(0xffffffff);
    b_->SetBkColor(0xff000000);
    for (const auto& c : cases) {
        b_->SetAttribute("align", c.align);
        QApplication::processEvents();
        const ui::Rect r = b_->GetPos();
        // Only the label's rectangle is grabbed, so image x runs from 0 to r.w minus 1.
        const QImage image = host()->grab(QRect(r.x, r.y, r.w, r.h)).toImage();
        // minX starts past the right edge and maxX before the left edge, so any ink pulls them in;
        // maxX still at -1 means no ink was found.
        int minX = r.w;
        int maxX = -1;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixelColor(x, y).lightness() > 128) {
                    minX = std::min(minX, x);
                    maxX = std::max(maxX, x);
                }
            }
        }
        ASSERT_GE(maxX, 0) << c.align;
        // With a label 400 wide the split is at 200: left means every ink pixel below 200, right
        // means every one above, and centred means ink on both sides.
        if (c.left) {
            EXPECT_LT(maxX, r.w / 2) << c.align;
        } else if (c.centred) {
            EXPECT_LT(minX, r.w / 2) << c.align;
            EXPECT_GT(maxX, r.w / 2) << c.align;
        } else {
            EXPECT_GT(minX, r.w / 2) << c.align;
        }
    }
}

// A window opens with no text field focused: a caret blinking in one would wake the program at rest.
TEST_F(QtRendererTest, OpensWithTheFocusOnTheWindowNotOnAField) {
    // Activating the window and processing events lets Qt settle focus as it would when a real
    // window opens.
    host()->activateWindow();
    QApplication::processEvents();
    QWidget* focused = QApplication::focusWidget();
    EXPECT_NE(focused, static_cast<QWidget*>(renderer_->EditorFor(edit_)));
    EXPECT_EQ(focused, host());
}

}  // namespace

namespace {

// The notifications of the combo's pick.
class Picks : public ui::INotifyListener {
  public:
    // Counts only itemselect notifications, so the count is the number of picks that reached
    // listeners.
    void Notify(ui::Notification& n) override {
        if (n.type == "itemselect") {
            ++count;
        }
    }
    int count = 0;
};

TEST_F(QtRendererTest, AnOpenedComboShowsItsRowsAndAPickSelectsOne) {
    auto* combo = AddNamed<ui::Combo>(row_, "combo");
    for (const char* text : {"profile1", "Aim", "Travel"}) {
        auto row = std::make_unique<ui::ListLabelElement>();
        row->SetText(text);
        row->SetFixedHeight(30);
        combo->Add(std::move(row));
    }
    // The starting selection is made by code before Picks is added, so Picks cannot count it.
    combo->SelectItem(0, false, false);
    Picks picks;
    manager_.AddNotifier(&picks);
    QApplication::processEvents();

    ASSERT_TRUE(combo->Activate());
    QApplication::processEvents();
    auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(popup, nullptr) << "the drop-down opens as a popup";
    ASSERT_EQ(popup->actions().size(), 3);
    // Actions keep the rows' order, so index 1 is "Aim".
    EXPECT_EQ(popup->actions()[1]->text(), "Aim");
    EXPECT_GE(popup->width(), renderer_->WidgetFor(combo)->width()) << "at least as wide as the combo";

    // Triggering action 1 stands for a user's pick of row 1; the popup is then closed, as a menu
    // closes after a choice.
    popup->actions()[1]->trigger();
    popup->close();
    QApplication::processEvents();
    EXPECT_EQ(combo->GetCurSel(), 1);
    EXPECT_EQ(picks.count, 1) << "the pick is the user's: the window hears it";
    EXPECT_FALSE(combo->IsDropped());

    ASSERT_TRUE(combo->Activate());
    QApplication::processEvents();
    popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(popup, nullptr) << "and opens again";
    popup->close();  // dismissed: nothing picked
    QApplication::processEvents();
    EXPECT_FALSE(combo->IsDropped());
    // A dismissal changes neither the selection nor the count.
    EXPECT_EQ(picks.count, 1);
    // Removed before picks goes out of scope, so the manager keeps no pointer to it.
    manager_.RemoveNotifier(&picks);
}

}  // namespace
