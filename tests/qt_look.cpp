// The renderer paints the skin's look: gradients, rounded corners (images kept inside them), the colours
// of each state and the focus ring, which shows only while the keyboard is in use.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QWidget>
#include <cstdlib>
#include <memory>
#include <string>

#include "tests/ui_test_support.h"
#include "ui/Button.h"
#include "ui/qt/QtEventLoop.h"
#include "ui/qt/QtRenderer.h"

namespace {

// A 300 x 200 window whose top row is 100 pixels high and split by widths 40, 60, 60, 80 and 60,
// which add up to the full 300; the root's blue shows wherever a control paints nothing, which is
// what the corner checks look for.
constexpr char kLayout[] = R"(<Window size="300,200">
  <VerticalLayout name="root" bkcolor="#0000FF">
    <HorizontalLayout height="100">
      <Control name="gradient" width="40" bkcolor="#000000" bkcolor2="#FFFFFF"/>
      <Control name="round" width="60" bkcolor="#FF0000" borderround="20"/>
      <Control name="roundimage" width="60" bkimage="red.svg" borderround="20"/>
      <Button name="button" width="80" bkcolor="#101010" hotbkcolor="#202020" pushedbkcolor="#303030"
              disabledbkcolor="#404040" bordersize="2" bordercolor="#111111" hotbordercolor="#222222"
              focusbordercolor="#00FF00" foreimage="red_square.svg" hotforeimage="green_square.svg"/>
      <Option name="option" width="60" bkcolor="#101010" selectedbkcolor="#505050"/>
    </HorizontalLayout>
    <Button name="other" height="40"/>
  </VerticalLayout>
</Window>)";

// A small square in the middle of a 40 x 40 canvas, so the corners of the control keep its colour.
std::string Square(const char* colour) {
    // The colour is inserted inside the fill attribute's quotes, so callers pass a complete colour
    // such as "#ff0000"; the canvas outside the square stays transparent.
    return std::string(R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="40">)") +
           R"(<rect x="15" y="15" width="10" height="10" fill=")" + colour + R"("/></svg>)";
}

// Each test gets a fresh QApplication, skin, paint manager and renderer, and TearDown takes them
// down again.
class QtLookTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Passing 0 as the overwrite flag keeps a platform already chosen in the environment;
        // otherwise offscreen lets the tests run without a display.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        app_ = std::make_unique<QApplication>(argc_, argv_);
        loop_ = std::make_unique<ui::qt::QtEventLoop>();
        // The skin files are written before the builder runs, because Build reads main.xml and the
        // images from the skin.
        skin_.Write("main.xml", kLayout);
        skin_.Write("red.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">)"
                               R"(<rect width="10" height="10" fill="#ff0000"/></svg>)");
        skin_.Write("red_square.svg", Square("#ff0000"));
        skin_.Write("green_square.svg", Square("#00ff00"));
        manager_.SetEventLoop(loop_.get());
        manager_.SetResources(&skin_.resources);
        ui::LayoutBuilder builder(manager_, skin_.resources);
        auto root = builder.Build("main.xml");
        ASSERT_NE(root, nullptr) << builder.GetError();
        renderer_ = std::make_unique<ui::qt::QtRenderer>(manager_);
        manager_.AttachRoot(std::move(root));
        // The host matches the layout's 300 x 200, so control positions can be used directly as
        // pixel coordinates in a grab.
        renderer_->GetHost()->resize(300, 200);
        renderer_->GetHost()->show();
        // Lets the show and the first paint happen before any test reads pixels.
        QApplication::processEvents();
    }
    void TearDown() override {
        // Teardown runs roughly in reverse of setup: the root is detached and the resources unset
        // first, and the renderer's widgets go before the event loop and the QApplication they
        // depend on.
        manager_.DetachRoot();
        manager_.SetResources(nullptr);
        renderer_.reset();
        loop_.reset();
        app_.reset();
    }

    ui::Control* Find(const char* name) const { return manager_.FindControl(name); }
    // A pixel of the window, at a control's top left plus (dx, dy).
    QColor At(const char* name, int dx, int dy) {
        // Pending events are processed first, so a state change made just before the call is
        // painted; each call grabs the whole host anew.
        QApplication::processEvents();
        const ui::Rect r = Find(name)->GetPos();
        return renderer_->GetHost()->grab().toImage().pixelColor(r.x + dx, r.y + dy);
    }
    QColor Centre(const char* name) {
        const ui::Rect r = Find(name)->GetPos();
        // For example, "round" is 60 x 100, so its centre is read at the offset (30, 50).
        return At(name, r.w / 2, r.h / 2);
    }
    ui::Point CentrePoint(const char* name) const { return Find(name)->GetPos().Center(); }

    // These are members because QApplication keeps using argc and argv for its whole life; name_
    // holds the 7 letters of "qt_look" plus the terminator.
    int argc_ = 1;
    char name_[8] = "qt_look";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
    std::unique_ptr<ui::qt::QtEventLoop> loop_;
    uitest::TempSkin skin_;
    ui::PaintManager manager_;
    std::unique_ptr<ui::qt::QtRenderer> renderer_;
};

TEST_F(QtLookTest, GradientsAndRoundedCornersKeepImagesInside) {
    // The gradient runs from black at the top to white at the bottom, so halfway down, at y 50 of
    // 100, red is about 128, with 8 of tolerance.
    const QColor top = At("gradient", 20, 1);
    const QColor middle = At("gradient", 20, 50);
    const QColor bottom = At("gradient", 20, 98);
    EXPECT_LT(top.red(), 10);
    EXPECT_NEAR(middle.red(), 128, 8);
    EXPECT_GT(bottom.red(), 245);

    const QColor blue(0, 0, 255);
    const QColor red(255, 0, 0);
    for (const char* name : {"round", "roundimage"}) {
        // With a 20-pixel corner radius, (1, 1) and (58, 98) lie outside the curve, in the
        // top-left and bottom-right corners of the 60 x 100 control.
        EXPECT_EQ(At(name, 1, 1), blue) << name << ": the corner is cut, the parent shows";
        EXPECT_EQ(At(name, 58, 98), blue) << name;
        EXPECT_EQ(Centre(name), red) << name;
        EXPECT_EQ(At(name, 30, 1), red) << name << ": the edge between the corners is filled";
    }
}

TEST_F(QtLookTest, EachStateShowsItsColours) {
    auto* button = static_cast<ui::Button*>(Find("button"));
    // (10, 10) is inside the 2-pixel border and away from the centred square; (0, 50) is on the
    // left border.
    EXPECT_EQ(At("button", 10, 10), QColor(0x10, 0x10, 0x10));
    EXPECT_EQ(At("button", 0, 50), QColor(0x11, 0x11, 0x11)) << "border";
    EXPECT_EQ(Centre("button"), QColor(255, 0, 0)) << "fore image";

    renderer_->MouseMove(CentrePoint("button"), 0);
    EXPECT_EQ(At("button", 10, 10), QColor(0x20, 0x20, 0x20));
    EXPECT_EQ(At("button", 0, 50), QColor(0x22, 0x22, 0x22));
    EXPECT_EQ(Centre("button"), QColor(0, 255, 0)) << "the hot fore image replaces the plain one";
    EXPECT_EQ(At("button", 10, 20), QColor(0x20, 0x20, 0x20)) << "and the plain one is not drawn beneath";

    renderer_->MousePress(CentrePoint("button"), 0);
    EXPECT_EQ(At("button", 10, 10), QColor(0x30, 0x30, 0x30));
    // The release happens over another control, so the button returns to its plain colour rather
    // than its hot one.
    renderer_->MouseRelease(CentrePoint("other"), 0);
    EXPECT_EQ(At("button", 10, 10), QColor(0x10, 0x10, 0x10));

    button->SetEnabled(false);
    EXPECT_EQ(At("button", 10, 10), QColor(0x40, 0x40, 0x40));

    // The mouse then moves away, so the option's selected colour is read without hot colours
    // mixing in.
    renderer_->MousePress(CentrePoint("option"), 0);
    renderer_->MouseRelease(CentrePoint("option"), 0);
    ASSERT_TRUE(static_cast<ui::Option*>(Find("option"))->IsSelected());
    renderer_->MouseMove(CentrePoint("other"), 0);
    EXPECT_EQ(Centre("option"), QColor(0x50, 0x50, 0x50));
}

TEST_F(QtLookTest, TheFocusRingShowsWhileTheKeyboardIsInUse) {
    const QColor ring(0, 255, 0);
    renderer_->MousePress(CentrePoint("button"), 0);
    renderer_->MouseRelease(CentrePoint("button"), 0);
    // The mouse is moved off the button so its hot border colour cannot be mistaken for the ring.
    renderer_->MouseMove(CentrePoint("other"), 0);
    ASSERT_TRUE(Find("button")->IsFocused());
    EXPECT_NE(At("button", 1, 50), ring) << "focused by the mouse: no ring";

    // Any key press counts as keyboard use and brings the ring back.
    renderer_->KeyPress('A', 0);
    EXPECT_EQ(At("button", 1, 50), ring);
    EXPECT_EQ(At("button", 40, 1), ring);
    EXPECT_EQ(At("button", 10, 10), QColor(0x10, 0x10, 0x10)) << "the ring leaves the inside alone";

    Find("other")->SetFocus();  // the focus moves on: the ring follows it
    EXPECT_NE(At("button", 1, 50), ring);
    Find("button")->SetFocus();
    EXPECT_EQ(At("button", 1, 50), ring);

    renderer_->MousePress(CentrePoint("gradient"), 0);  // the mouse again: the ring goes
    renderer_->MouseRelease(CentrePoint("gradient"), 0);
    EXPECT_NE(At("button", 1, 50), ring);

    // Tab walks the focusable controls round to the button again, and shows the ring.
    for (const char* expected : {"option", "other", "button"}) {
        // Tab goes through Qt's own event delivery to the host rather than the renderer's
        // KeyPress; the expected order wraps past the last focusable control back to the button.
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(renderer_->GetHost(), &tab);
        EXPECT_TRUE(Find(expected)->IsFocused()) << expected;
    }
    EXPECT_EQ(At("button", 1, 50), ring);
}

}  // namespace
