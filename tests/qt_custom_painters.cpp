// The program's own controls as they appear on screen (offscreen Qt, pixels read back): a light takes
// its colour at its brightness in the shape of its image, the rubber band lies over the keys, the
// circular progress's arc and the pie's slices follow the values, overlays land at their dest and a
// panned picture shows the part dragged into view.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <string>

#include "panels/CustomControls.h"
#include "panels/Displays.h"
#include "panels/ImageButtons.h"
#include "panels/KeyButtons.h"
#include "panels/qt/CustomPainters.h"
#include "panels/qt/SkinImages.h"
#include "ui/qt/QtEventLoop.h"
#include "ui/qt/QtRenderer.h"
#include "ui_test_support.h"

namespace {

// The black background makes any pixel left unpainted read as (0,0,0). The select panel starts at
// the window's top left, so key positions are also window coordinates. The band colour is
// half-transparent green with a red border.
const char* kLayout = R"(
<VerticalLayout bkcolor="#FF000000">
  <SelectPanel name="panel" height="120" bandcolor="#8000FF00" bandbordercolor="#FFFF0000">
    <DeviceKeyButton name="light_solid" float="true" pos="10,10,40,40" lightimage="white.svg" mouse="false"/>
    <DeviceKeyButton name="light_half" float="true" pos="60,10,40,40" lightimage="file='lefthalf.svg'" mouse="false"/>
    <DeviceKeyButton name="light_bare" float="true" pos="110,10,40,40" mouse="false"/>
    <DeviceKeyButton name="key" float="true" pos="200,40,40,40" bkcolor="#FF0000FF" keyselectcolor="#FFFFFF00"/>
    <DeviceKeyButton name="marked" float="true" pos="250,40,40,40" bkcolor="#FF0000FF"
                     unwrittenimage="file='white.svg' dest='30,0,40,10'"/>
    <DeviceKeyButton name="marked_bare" float="true" pos="300,40,40,40" bkcolor="#FF0000FF"/>
  </SelectPanel>
  <HorizontalLayout height="100">
    <CircleProgress name="circle" width="100" bkcolor="#FF303030" forecolor="#FF00A0FF"/>
    <ChartView name="pie" width="100" view="pie" chartcolors="#FFFF0000,#FF00FF00"/>
    <HandImgButton name="hand" width="60" handimage="file='white.svg' dest='10,10,20,20'"/>
    <HandImgSelectButton name="pan" width="50" height="50" handimage="redblue.svg"/>
  </HorizontalLayout>
</VerticalLayout>)";

// Builds a minimal SVG of the given pixel size around the given body.
std::string Svg(int w, int h, const std::string& body) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(w) + "\" height=\"" +
           std::to_string(h) + "\">" + body + "</svg>";
}

class CustomPainters : public ::testing::Test {
  protected:
    // Control registration runs once for the whole suite, not per test.
    static void SetUpTestSuite() { ASSERT_TRUE(panels::RegisterCustomControls()); }
    void SetUp() override {
        // The last argument 0 keeps any platform the environment already sets; offscreen rendering
        // lets pixels be grabbed without a display.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        // QApplication requires argc and argv to stay valid for its whole lifetime, which is why
        // they are members.
        app_ = std::make_unique<QApplication>(argc_, argv_);
        // The skin images are a 10x10 white square, a 10x10 image that is grey only in its left
        // half, and a 100x50 image that is red on the left and blue on the right.
        skin.Write("white.svg", Svg(10, 10, R"(<rect width="10" height="10" fill="#ffffff"/>)"));
        skin.Write("lefthalf.svg", Svg(10, 10, R"(<rect width="5" height="10" fill="#808080"/>)"));
        skin.Write("redblue.svg", Svg(100, 50,
                                      R"(<rect width="50" height="50" fill="#ff0000"/>)"
                                      R"(<rect x="50" width="50" height="50" fill="#0000ff"/>)"));
        skin.Write("main.xml", uitest::WindowXml("400,220", kLayout));
        // Painters and the image size query are installed before Create, so the controls are built
        // and sized with them.
        panels::qt::RegisterPainters();
        panels::qt::InstallImageSizeQuery(skin.resources);
        loop_ = std::make_unique<ui::qt::QtEventLoop>();
        window_.onCreate = [](std::string_view name) { return panels::CreateCustomControl(name); };
        renderer_ = std::make_unique<ui::qt::QtRenderer>(window_.GetPaintManager());
        ASSERT_TRUE(window_.Create(*loop_, skin.resources)) << window_.GetError();
        // The renderer is bound only after Create succeeds; the processEvents call then lets the
        // first paint happen.
        renderer_->BindWindow(&window_);
        window_.ShowWindow(true);
        QApplication::processEvents();
    }
    void TearDown() override {
        // The size query is cleared because it points at this test's skin resources. The renderer
        // is reset before the event loop.
        panels::SetImageSizeQuery(nullptr);
        renderer_.reset();
        loop_.reset();
    }

    template <typename T>
    T* Find(const char* name) {
        return window_.Find<T>(name);
    }
    QColor Pixel(int x, int y) {
        // Pending events are processed first, so repaints caused by earlier setters are drawn
        // before the grab.
        QApplication::processEvents();
        return renderer_->GetHost()->grab().toImage().pixelColor(x, y);
    }
    // A pixel at a distance and an angle (degrees clockwise from the right, as on screen) from a centre.
    QColor PixelAt(QPointF centre, double radius, double degrees) {
        // Screen y grows downward, so positive angles turn clockwise: 90 degrees at radius 45 is
        // 45 pixels straight below the centre.
        const double a = degrees * std::numbers::pi / 180;
        return Pixel(static_cast<int>(std::lround(centre.x() + radius * std::cos(a))),
                     static_cast<int>(std::lround(centre.y() + radius * std::sin(a))));
    }

    int argc_ = 1;
    char name_[24] = "qt_custom_painters";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
    uitest::TempSkin skin;
    std::unique_ptr<ui::qt::QtEventLoop> loop_;
    uitest::TestWindow window_{"main.xml"};
    std::unique_ptr<ui::qt::QtRenderer> renderer_;
};

::testing::AssertionResult Near(const QColor& actual, const QColor& expected, int tolerance = 3) {
    if (std::abs(actual.red() - expected.red()) <= tolerance &&
        std::abs(actual.green() - expected.green()) <= tolerance &&
        std::abs(actual.blue() - expected.blue()) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "got " << actual.name().toStdString() << ", expected " << expected.name().toStdString();
}

TEST_F(CustomPainters, TheLightTakesItsColourAtItsBrightnessInItsImagesShape) {
    struct Case {
        const char* key;
        int rgb, brightness;
        bool on;
        QPoint at;  // inside the key
        QColor expected;
    };
    // Brightness scales each channel: 0x00FF00 at 128 gives (0,128,0), and a bare key at 200 gives
    // (200,200,200) over the whole key. An "off" light draws nothing, which leaves black. The grey
    // half image sets only the light's shape, not its colour.
    const Case cases[] = {
        {"light_solid", 0xFF0000, 255, true, {20, 20}, QColor(255, 0, 0)},
        {"light_solid", 0x123456, 255, true, {20, 20}, QColor(0x12, 0x34, 0x56)},  // 0xRRGGBB
        {"light_solid", 0x00FF00, 128, true, {20, 20}, QColor(0, 128, 0)},
        {"light_solid", 0x00FF00, 0, true, {20, 20}, QColor(0, 0, 0)},
        {"light_solid", 0xFF0000, 255, false, {20, 20}, QColor(0, 0, 0)},
        // A grey half image: the light fills its left half in full colour, the right half stays dark.
        {"light_half", 0x0000FF, 255, true, {8, 20}, QColor(0, 0, 255)},
        {"light_half", 0x0000FF, 255, true, {32, 20}, QColor(0, 0, 0)},
        {"light_bare", 0xFFFFFF, 200, true, {20, 20}, QColor(200, 200, 200)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.rgb) + "@" + std::to_string(c.brightness));
        auto* key = Find<CDeviceKeyButtonUI>(c.key);
        key->SetLightOverlay(c.rgb, c.brightness, c.on);
        const ui::Rect r = key->GetPos();
        EXPECT_TRUE(Near(Pixel(r.x + c.at.x(), r.y + c.at.y()), c.expected, 2));
    }
}

// A key not yet written to the device shows its mark at the skin's dest, or a dot of its own where the
// skin gives no image, and nothing once it is written.
TEST_F(CustomPainters, TheUnwrittenMarkShowsWhileTheKeyIsUnwritten) {
    // The dest 30,0,40,10 is relative to the key, so (285,45) lies inside it and (255,75) does
    // not. The bare key's own dot is sampled near its bottom left.
    auto* marked = Find<CDeviceKeyButtonUI>("marked");
    auto* bare = Find<CDeviceKeyButtonUI>("marked_bare");
    const QColor blue(0, 0, 255);
    EXPECT_TRUE(Near(Pixel(250 + 35, 40 + 5), blue));
    EXPECT_TRUE(Near(Pixel(300 + 4, 40 + 36), blue));

    marked->SetUnwrittenMark(true);
    bare->SetUnwrittenMark(true);
    EXPECT_TRUE(Near(Pixel(250 + 35, 40 + 5), QColor(255, 255, 255)));
    EXPECT_TRUE(Near(Pixel(250 + 5, 40 + 35), blue)) << "only at its dest";
    // "Not within 40 of blue" allows any colour the dot may use, as long as it clearly covers the
    // blue background.
    EXPECT_FALSE(Near(Pixel(300 + 4, 40 + 36), blue, 40)) << "the dot of a skin without an image";

    marked->SetUnwrittenMark(false);
    bare->SetUnwrittenMark(false);
    EXPECT_TRUE(Near(Pixel(250 + 35, 40 + 5), blue));
    EXPECT_TRUE(Near(Pixel(300 + 4, 40 + 36), blue));
}

TEST_F(CustomPainters, TheRubberBandLiesOverTheKeysAndSelectsWhatItTouches) {
    auto* key = Find<CDeviceKeyButtonUI>("key");
    // The press is on the panel's empty area at (150,100) and the move goes to (260,60). The band
    // is normalised to x 150, y 60, width 110, height 40, which crosses the key at 200,40.
    renderer_->MousePress({150, 100}, 0);
    renderer_->MouseMove({260, 60}, 0);
    auto* panel = Find<CSelectPanelUI>("panel");
    ASSERT_TRUE(panel->IsDragging());
    EXPECT_EQ(panel->GetSelectionRect(), (ui::Rect{150, 60, 110, 40}));
    EXPECT_TRUE(Near(Pixel(170, 80), QColor(0, 128, 0)));    // over the panel
    // Half-transparent green over blue blends to about (0,128,127), which shows the band is drawn
    // after the key.
    EXPECT_TRUE(Near(Pixel(220, 70), QColor(0, 128, 127)));  // over the key: the band is on top
    EXPECT_TRUE(Near(Pixel(150, 80), QColor(255, 0, 0)));    // its edge
    EXPECT_TRUE(Near(Pixel(300, 100), QColor(0, 0, 0)));     // outside
    EXPECT_TRUE(Near(Pixel(220, 50), QColor(0, 0, 255)));    // the key's part outside the band

    renderer_->MouseRelease({260, 60}, 0);
    EXPECT_FALSE(panel->IsDragging());
    // The key touched by the band is selected on release, and the band disappears.
    EXPECT_TRUE(key->IsKeySelected());
    EXPECT_TRUE(Near(Pixel(170, 80), QColor(0, 0, 0)));
    EXPECT_TRUE(Near(Pixel(220, 70), QColor(0, 0, 255)));
    EXPECT_TRUE(Near(Pixel(200, 60), QColor(255, 255, 0)));  // the selected key's frame
}

TEST_F(CustomPainters, TheCircularArcFollowsTheValueAndTheDiscIsTheSkins) {
    auto* circle = Find<CCircleProgressUI>("circle");
    const ui::Rect r = circle->GetPos();
    // The control is 100 pixels square, so radius 45 samples the ring and radius 20 the hole
    // inside it.
    const QPointF centre(r.x + r.w / 2.0, r.y + r.h / 2.0);
    const QColor fore(0x00, 0xA0, 0xFF);
    const QColor track(0x30, 0x30, 0x30);
    for (int value : {0, 10, 25, 50, 90, 100}) {
        SCOPED_TRACE(value);
        circle->SetValue(value);
        // Each percent is 3.6 degrees from kStartDegrees, so 25 ends 90 degrees after the start.
        // The ring is sampled just inside the arc (start + 6, end - 8) and just outside it (end +
        // 8, start - 6). The ends are skipped where the arc covers nothing or everything.
        const double end = CCircleProgressUI::kStartDegrees + value * 3.6;
        if (value > 0) {
            EXPECT_TRUE(Near(PixelAt(centre, 45, CCircleProgressUI::kStartDegrees + 6), fore));
            EXPECT_TRUE(Near(PixelAt(centre, 45, end - 8), fore));
        }
        if (value < 100) {
            EXPECT_TRUE(Near(PixelAt(centre, 45, end + 8), track));
            EXPECT_TRUE(Near(PixelAt(centre, 45, CCircleProgressUI::kStartDegrees - 6), track));
        }
        EXPECT_TRUE(Near(PixelAt(centre, 20, end), QColor(0, 0, 0)));  // no disc colour: a hole
    }
    // Setting a disc colour fills the hole, which the centre pixel then shows.
    ASSERT_EQ(circle->SetAttribute("disccolor", "#FF123456"), ui::AttrResult::Ok);
    EXPECT_TRUE(
        Near(Pixel(static_cast<int>(centre.x()), static_cast<int>(centre.y())), QColor(0x12, 0x34, 0x56)));
}

TEST_F(CustomPainters, PieSlicesAreSizedByValue) {
    auto* pie = Find<CChartViewUI>("pie");
    const ui::Rect r = pie->GetPos();
    const QPointF centre(r.x + r.w / 2.0, r.y + r.h / 2.0);
    const QColor red(255, 0, 0);
    const QColor green(0, 255, 0);
    struct Case {
        double first, second;
        double degrees;  // clockwise from the right
        QColor expected;
    };
    // Slices start at 0 degrees and run clockwise in item order. With 1 and 3, the first slice
    // covers 0 to 90 degrees, so 80 is red and 100 green; with 3 and 1 it ends at 270. A zero
    // first item leaves the whole pie green, and an empty pie draws nothing.
    const Case cases[] = {
        {1, 3, 45, red},    {1, 3, 80, red},   {1, 3, 100, green}, {1, 3, 300, green}, {2, 2, 170, red},
        {2, 2, 190, green}, {0, 5, 45, green}, {3, 1, 260, red},   {3, 1, 280, green},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + "/" + std::to_string(c.second) + " at " +
                     std::to_string(c.degrees));
        pie->RemoveAllItems();
        pie->AddItem("a", c.first);
        pie->AddItem("b", c.second);
        EXPECT_TRUE(Near(PixelAt(centre, 25, c.degrees), c.expected));
    }
    pie->RemoveAllItems();
    EXPECT_TRUE(Near(PixelAt(centre, 25, 45), QColor(0, 0, 0)));
}

TEST_F(CustomPainters, OverlaysLandAtTheirDestAndPanningShowsTheDraggedPart) {
    const ui::Rect hand = Find<CHandImgButtonUI>("hand")->GetPos();
    // The dest 10,10,20,20 is relative to the button, so only pixels 10 to 30 from its corner are
    // white.
    EXPECT_TRUE(Near(Pixel(hand.x + 15, hand.y + 15), QColor(255, 255, 255)));
    EXPECT_TRUE(Near(Pixel(hand.x + 5, hand.y + 5), QColor(0, 0, 0)));
    EXPECT_TRUE(Near(Pixel(hand.x + 25, hand.y + 25), QColor(0, 0, 0)));

    auto* pan = Find<CHandImgSelectButtonUI>("pan");
    EXPECT_EQ(pan->GetImageSize(), (ui::Size{100, 50}));  // read from the skin's file
    const ui::Rect r = pan->GetPos();
    // The 50x50 button first shows the image's left 50 pixels, which are all red.
    const ui::Point middle = r.Center();
    EXPECT_TRUE(Near(Pixel(middle.x, middle.y), QColor(255, 0, 0)));
    struct Drag {
        int dx;
        QColor left, right;  // at the button's left and right quarter
    };
    // Drags add to the previous offset, which is clamped to between 0 and 50. The first drag gives
    // offset 20: the left quarter shows image x 32 (red) and the right quarter x 57 (blue). Then
    // -80 clamps at 50 (all blue), +30 gives 20, and +90 clamps at 0 (all red).
    const Drag drags[] = {
        {-20, QColor(255, 0, 0), QColor(0, 0, 255)},  // the window moves 20 px into the blue half
        {-80, QColor(0, 0, 255), QColor(0, 0, 255)},  // stops at the image's right edge
        {+30, QColor(255, 0, 0), QColor(0, 0, 255)},
        {+90, QColor(255, 0, 0), QColor(255, 0, 0)},  // back at the left edge, no further
    };
    for (const Drag& d : drags) {
        SCOPED_TRACE(d.dx);
        // Each drag is a full press, move and release from the middle, so each one starts from
        // where the previous drag left the picture.
        renderer_->MousePress(middle, 0);
        renderer_->MouseMove({middle.x + d.dx, middle.y}, 0);
        renderer_->MouseRelease({middle.x + d.dx, middle.y}, 0);
        EXPECT_TRUE(Near(Pixel(r.x + r.w / 4, middle.y), d.left));
        EXPECT_TRUE(Near(Pixel(r.x + r.w * 3 / 4, middle.y), d.right));
    }
}

}  // namespace
