// A device picture on screen (offscreen Qt, what reached the window read back): it copies itself and what
// lies under it from a snapshot, so a light that changes repaints the light's rectangle and nothing of
// the page. Whatever changes under it, or while the window is hidden, the screen shows what a full
// redraw shows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPaintEvent>
#include <QScreen>
#include <QWidget>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "panels/CustomControls.h"
#include "panels/KeyButtons.h"
#include "panels/qt/CustomPainters.h"
#include "panels/qt/SkinImages.h"
#include "tests/qt_paint_log.h"
#include "ui/qt/QtEventLoop.h"
#include "ui/qt/QtRenderer.h"
#include "ui_test_support.h"

namespace {

// "under" lies under the picture's transparent right half without being one of its parents.
const char* kLayout = R"(
<VerticalLayout bkcolor="#FF101218">
  <HorizontalLayout height="200" bkcolor="#FF1B1F29">
    <Control name="under" float="true" pos="130,40,40,40" bkcolor="#FF804020"/>
    <SelectPanel name="picture" float="true" pos="0,0,200,160" bkimage="lefthalf.svg">
      <DeviceKeyButton name="light_a" float="true" pos="10,10,30,40" lightimage="glow.svg" mouse="false"/>
      <DeviceKeyButton name="light_b" float="true" pos="10,46,30,40" lightimage="glow.svg" mouse="false"/>
      <DeviceKeyButton name="key" float="true" pos="20,20,60,60"/>
    </SelectPanel>
  </HorizontalLayout>
</VerticalLayout>)";

std::string Svg(int w, int h, const std::string& body) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(w) + "\" height=\"" +
           std::to_string(h) + "\">" + body + "</svg>";
}

class DevicePicture : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { ASSERT_TRUE(panels::RegisterCustomControls()); }
    void SetUp() override {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        app_ = std::make_unique<QApplication>(argc_, argv_);
        skin.Write("lefthalf.svg", Svg(20, 16, R"(<rect width="10" height="16" fill="#3a4660"/>)"));
        skin.Write("glow.svg", Svg(10, 10, R"(<circle cx="5" cy="5" r="5" fill="#ffffff" opacity="0.8"/>)"));
        skin.Write("main.xml", uitest::WindowXml("300,220", kLayout));
        panels::qt::RegisterPainters();
        panels::qt::InstallImageSizeQuery(skin.resources);
        loop_ = std::make_unique<ui::qt::QtEventLoop>();
        window_.onCreate = [](std::string_view name) { return panels::CreateCustomControl(name); };
        renderer_ = std::make_unique<ui::qt::QtRenderer>(window_.GetPaintManager());
        ASSERT_TRUE(window_.Create(*loop_, skin.resources)) << window_.GetError();
        renderer_->BindWindow(&window_);
        window_.ShowWindow(true);
        for (const char* name : {"light_a", "light_b"}) {
            window_.Find<CDeviceKeyButtonUI>(name)->SetLightOverlay(0x0099FF, 255, true);
        }
        OnScreen();
    }
    void TearDown() override {
        panels::SetImageSizeQuery(nullptr);
        renderer_.reset();
        loop_.reset();
    }

    QImage OnScreen() {
        // Twice: a picture drawn the usual way takes its snapshot once the paint is through.
        QApplication::processEvents();
        QApplication::processEvents();
        QWidget* host = renderer_->GetHost();
        return host->screen()->grabWindow(host->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    }
    // Every control drawn over what lies under it, the picture as any other control.
    QImage FullRedraw() {
        OnScreen();  // the model's changes placed first
        renderer_->DropSnapshots();
        const QImage image = renderer_->GetHost()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        OnScreen();
        return image;
    }
    // A frame that changes light_a alone, as the picture's entry brings it.
    std::map<QObject*, QRegion> Frame(int rgb) {
        PaintLog log;
        window_.Find<CDeviceKeyButtonUI>("light_a")->SetLightOverlay(rgb, 255, true);
        window_.Find<ui::Control>("picture")->Invalidate();
        OnScreen();
        return log.painted;
    }
    ::testing::AssertionResult OnlyLightAPainted(const std::map<QObject*, QRegion>& painted) {
        const ui::Rect r = window_.Find<ui::Control>("light_a")->GetPos();
        const QRect light(r.x, r.y, r.w, r.h);
        for (const auto& [object, region] : painted) {
            const auto* widget = qobject_cast<QWidget*>(object);
            const QRegion inWindow = region.translated(widget->mapTo(renderer_->GetHost(), QPoint(0, 0)));
            if (!(inWindow - light).isEmpty() ||
                widget == renderer_->WidgetFor(window_.Find<ui::Control>("under"))) {
                return ::testing::AssertionFailure()
                       << "a widget at " << widget->x() << "," << widget->y() << " painted beyond light_a";
            }
        }
        if (painted.empty()) {
            return ::testing::AssertionFailure() << "nothing painted";
        }
        return ::testing::AssertionSuccess();
    }

    int argc_ = 1;
    char name_[24] = "qt_device_picture";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
    uitest::TempSkin skin;
    std::unique_ptr<ui::qt::QtEventLoop> loop_;
    uitest::TestWindow window_{"main.xml"};
    std::unique_ptr<ui::qt::QtRenderer> renderer_;
};

TEST_F(DevicePicture, AChangeUnderThePictureShowsThroughIt) {
    EXPECT_TRUE(OnlyLightAPainted(Frame(0xFF0000)));
    auto* under = window_.Find<ui::Control>("under");
    for (const uint32_t colour : {0xFF20C040u, 0xFFE0E0E0u}) {
        under->SetBkColor(colour);
        const QImage shown = OnScreen();
        EXPECT_EQ(shown.pixelColor(150, 60), QColor::fromRgba(colour));
        EXPECT_EQ(shown, FullRedraw());
        EXPECT_TRUE(OnlyLightAPainted(Frame(colour & 0xFFFFFF)));
        const QImage lit = OnScreen();
        EXPECT_EQ(lit, FullRedraw());
    }
    under->SetVisible(false);
    const QImage shown = OnScreen();
    EXPECT_EQ(shown, FullRedraw());
}

TEST_F(DevicePicture, AfterTheWindowWasHiddenTheLightsRepaintAloneAgain) {
    window_.ShowWindow(false);
    window_.Find<ui::Control>("under")->SetBkColor(0xFF20C040);
    EXPECT_TRUE(Frame(0xFF0000).empty()) << "painted while hidden";
    window_.ShowWindow(true);
    const QImage shown = OnScreen();
    EXPECT_EQ(shown, FullRedraw());
    EXPECT_TRUE(OnlyLightAPainted(Frame(0x00FF00)));
    const QImage lit = OnScreen();
    EXPECT_EQ(lit, FullRedraw());
}

}  // namespace
