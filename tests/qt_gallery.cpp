// The gallery on screen (offscreen Qt, the shipped skin): a widget for every control, the panning
// picture's size read from the skin's file, a Qt widget hosted in the "Wnd" control at its rectangle,
// and a minimise by the window manager reaching the model, so nothing keeps drawing out of sight.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <cstdlib>
#include <functional>
#include <memory>

#include "app/GalleryWnd.h"
#include "panels/ImageButtons.h"
#include "panels/NativeWindow.h"
#include "panels/qt/CustomPainters.h"
#include "panels/qt/QtNativeWindow.h"
#include "panels/qt/SkinImages.h"
#include "platform/Folders.h"
#include "ui/Container.h"
#include "ui/ResourceManager.h"
#include "ui/qt/QtEventLoop.h"
#include "ui/qt/QtRenderer.h"

namespace {

class OnScreen : public ui::IOnScreenListener {
  public:
    void OnScreenChanged(bool onScreen) override { changes.push_back(onScreen); }
    std::vector<bool> changes;
};

TEST(QtGallery, EveryControlIsDrawnAndTheWindowManagersMinimiseReachesTheModel) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int argc = 1;
    char name[] = "qt_gallery";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    ui::ResourceManager resources;
    resources.SetSkinFolder(folders::DataFolder() + "skin/");
    ASSERT_TRUE(resources.LoadIndex());
    panels::qt::RegisterPainters();
    panels::qt::InstallImageSizeQuery(resources);
    struct Uninstall {
        ~Uninstall() { panels::SetImageSizeQuery(nullptr); }
    } uninstall;
    ui::qt::QtEventLoop loop;
    GalleryWnd window;
    ui::qt::QtRenderer renderer(window.GetPaintManager());
    ASSERT_TRUE(window.Create(loop, resources)) << window.GetError();
    renderer.BindWindow(&window);
    OnScreen onScreen;
    window.GetPaintManager().AddOnScreenListener(&onScreen);
    window.ShowWindow(true);
    QApplication::processEvents();

    int controls = 0;
    std::function<void(ui::Control*)> visit = [&](ui::Control* control) {
        ++controls;
        EXPECT_NE(renderer.WidgetFor(control), nullptr) << control->GetClass() << " " << control->GetName();
        if (auto* container = dynamic_cast<ui::Container*>(control)) {
            for (int i = 0; i < container->GetCount(); ++i) {
                visit(container->GetItemAt(i));
            }
        }
    };
    visit(window.GetPaintManager().GetRoot());
    EXPECT_GT(controls, 60);
    EXPECT_FALSE(renderer.GetHost()->grab().toImage().isNull());

    auto* pan = dynamic_cast<CHandImgSelectButtonUI*>(window.FindControl("gallery_pan"));
    ASSERT_NE(pan, nullptr);
    EXPECT_EQ(pan->GetImageSize(), (ui::Size{480, 270}));
    EXPECT_NE(pan->GetDescription().find("source="), std::string::npos);

    // A widget of the window's own in the host area, kept at the control's rectangle.
    auto* host = dynamic_cast<CWndUI*>(window.FindControl("gallery_wnd"));
    ASSERT_NE(host, nullptr);
    auto* hosted = new QWidget(renderer.GetHost());
    panels::qt::QtNativeWindow native(hosted, renderer.GetHost());
    host->Attach(&native);
    const ui::Rect r = host->GetPos();
    EXPECT_EQ(hosted->geometry(), QRect(r.x, r.y, r.w, r.h));
    EXPECT_TRUE(hosted->isVisibleTo(renderer.GetHost()));
    host->SetVisible(false);
    EXPECT_FALSE(hosted->isVisibleTo(renderer.GetHost()));
    host->Attach(nullptr);

    onScreen.changes.clear();
    renderer.GetHost()->showMinimized();  // as the window manager's button does
    EXPECT_TRUE(window.IsMinimized());
    EXPECT_FALSE(window.GetPaintManager().IsOnScreen());
    renderer.GetHost()->showNormal();
    EXPECT_FALSE(window.IsMinimized());
    EXPECT_TRUE(window.GetPaintManager().IsOnScreen());
    EXPECT_EQ(onScreen.changes, (std::vector<bool>{false, true}));
    window.GetPaintManager().RemoveOnScreenListener(&onScreen);
}

}  // namespace
