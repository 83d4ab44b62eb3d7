// A top-level window on screen follows its model: placed and centred on the host's screen, shown,
// minimised, restored, top-most; the window manager's close button asks the model, which may only hide.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "ui/ResourceManager.h"
#include "ui/WindowBase.h"
#include "ui/qt/QtEventLoop.h"
#include "ui/qt/QtRenderer.h"

namespace {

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

TEST(QtWindowTest, TheScreenWindowFollowsTheModelWindow) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int argc = 1;
    char name[] = "qt_window";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    const auto skin = std::filesystem::path(testing::TempDir()) / ("qt_window_" + std::to_string(getpid()));
    std::filesystem::create_directories(skin);
    std::ofstream(skin / "window.xml")
        << R"(<Window size="300,200"><VerticalLayout><Button name="ok" height="30"/></VerticalLayout></Window>)";
    ui::ResourceManager resources;
    resources.SetSkinFolder(skin.string());

    for (const bool hideOnClose : {true, false}) {
        SCOPED_TRACE(hideOnClose ? "hides on close" : "destroyed on close");
        ui::qt::QtEventLoop loop;
        TestWindow window(hideOnClose);
        ui::qt::QtRenderer renderer(window.GetPaintManager());
        ASSERT_TRUE(window.Create(loop, resources)) << window.GetError();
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

}  // namespace
