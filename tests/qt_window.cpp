// A top-level window on screen follows its model: placed and centred on the host's screen, shown (first
// once the handler that showed it has returned), minimised, restored, top-most; the window manager's close
// button asks the model, which may only hide.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <memory>
#include <string>

#include "ui/ResourceManager.h"
#include "ui/WindowBase.h"
#include "ui/qt/QtEventLoop.h"
#include "ui/qt/QtRenderer.h"
#include "ui_test_support.h"

namespace {

using uitest::TempSkin;

class TestWindow : public ui::WindowBase {
  public:
    explicit TestWindow(bool hideOnClose) : hideOnClose_(hideOnClose) {}
    std::string GetSkinFile() override { return "window.xml"; }
    intptr_t HandleCustomMessage(uint32_t message, uintptr_t, intptr_t, bool& handled) override {
        if (message == ui::kMsgClose && hideOnClose_) {
            ShowWindow(false);
            handled = true;
        }
        return 0;
    }

  private:
    bool hideOnClose_;
};

class QtWindowTest : public testing::Test {
  protected:
    void SetUp() override {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        app_ = std::make_unique<QApplication>(argc_, argv_);
        skin.Write("window.xml", R"(<Window size="300,200"><VerticalLayout><Button name="ok" height="30"/>
</VerticalLayout></Window>)");
    }
    void TearDown() override { app_.reset(); }

    TempSkin skin;

  private:
    int argc_ = 1;
    char name_[16] = "qt_window";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

// Counts the times a widget is shown by the program (not the platform's own showing of a restored one).
class ShowCounter : public QObject {
  public:
    explicit ShowCounter(QWidget* widget) { widget->installEventFilter(this); }
    int shown = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        shown += event->type() == QEvent::Show && !event->spontaneous() ? 1 : 0;
        return false;
    }
};

TEST_F(QtWindowTest, TheScreenWindowFollowsTheModelWindow) {
    for (const bool hideOnClose : {true, false}) {
        SCOPED_TRACE(hideOnClose ? "hides on close" : "destroyed on close");
        ui::qt::QtEventLoop loop;
        TestWindow window(hideOnClose);
        ui::qt::QtRenderer renderer(window.GetPaintManager());
        ASSERT_TRUE(window.Create(loop, skin.resources)) << window.GetError();
        renderer.BindWindow(&window);
        QWidget* host = renderer.GetHost();

        const QRect screen = host->screen()->availableGeometry();
        EXPECT_EQ(window.GetMonitorRect(),
                  (ui::Rect{screen.x(), screen.y(), screen.width(), screen.height()}));
        window.CenterWindow();
        window.ShowWindow(true);
        QApplication::processEvents();
        const ui::Rect r = window.GetWindowRect();
        // The model places the window's outer corner; its client area is the model's size.
        EXPECT_EQ(host->pos(), QPoint(r.x, r.y));
        EXPECT_EQ(host->size(), QSize(300, 200));
        EXPECT_EQ(QRect(r.x, r.y, r.w, r.h).center(), screen.center());
        EXPECT_TRUE(host->isVisible());
        const ui::Rect ok = window.FindControl("ok")->GetPos();
        EXPECT_EQ(renderer.WidgetFor(window.FindControl("ok"))->geometry(), QRect(ok.x, ok.y, ok.w, ok.h));
        EXPECT_EQ(ok.w, 300);

        window.Minimize();
        EXPECT_TRUE(host->isMinimized());
        window.Restore();
        // Top-most changes the native window in place: the same one, its flags and the widget's in step.
        const QPointer<QWindow> native = host->windowHandle();
        ASSERT_NE(native, nullptr);
        const WId id = host->winId();
        for (const bool topMost : {true, false, true}) {
            window.SetTopMost(topMost);
            QApplication::processEvents();
            ASSERT_EQ(host->windowHandle(), native.data());
            EXPECT_EQ(host->winId(), id);
            EXPECT_EQ(host->windowFlags().testFlag(Qt::WindowStaysOnTopHint), topMost);
            EXPECT_EQ(native->flags().testFlag(Qt::WindowStaysOnTopHint), topMost);
        }
        EXPECT_FALSE(host->isMinimized());
        EXPECT_TRUE(host->isVisible());

        host->close();  // the window manager's close button
        QApplication::processEvents();
        EXPECT_FALSE(host->isVisible());
        EXPECT_FALSE(window.IsVisible());
        EXPECT_EQ(window.IsDestroyed(), !hideOnClose);
    }
}

// A window shown and hidden again before the loop turns never reaches the screen: the window manager would
// take the map after the window was withdrawn, and could swallow the next showing with it.
TEST_F(QtWindowTest, AWindowHiddenAgainAtOnceIsNeverPutOnScreen) {
    ui::qt::QtEventLoop loop;
    TestWindow window(true);
    ui::qt::QtRenderer renderer(window.GetPaintManager());
    ASSERT_TRUE(window.Create(loop, skin.resources)) << window.GetError();
    renderer.BindWindow(&window);
    ShowCounter counter(renderer.GetHost());

    window.ShowWindow(true);
    window.ShowWindow(false);
    QApplication::processEvents();
    EXPECT_EQ(counter.shown, 0);
    window.ShowWindow(true);
    window.Minimize();
    QApplication::processEvents();
    EXPECT_EQ(counter.shown, 1) << "shown once, as the model has it by then";
    EXPECT_TRUE(renderer.GetHost()->isMinimized());
}

}  // namespace
