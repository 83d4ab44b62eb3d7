// The mouse page of the shipped skin on screen (offscreen Qt): built into the main window as the device
// list builds it, with a device entry and sample settings. The resolution sliders show their thumbs at
// their values in the images the mouse gives the active stage and the others, a slider's fill ends at
// its thumb, a stage switched off shows its resolution dimmed, and the picture shows its lights. With
// MOUSESORVEK_SCREENSHOT set to a file name the window is saved there (docs/screenshots/mouse_page_layout.png
// is made this way).
#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPalette>
#include <QScreen>
#include <QWidget>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "panels/CustomControls.h"
#include "panels/DeviceOption.h"
#include "panels/DeviceProfileUI.h"
#include "panels/KeyButtons.h"
#include "panels/KeySetControlUI.h"
#include "panels/MacroControlUI.h"
#include "panels/qt/CustomPainters.h"
#include "platform/Folders.h"
#include "tests/profile_test_support.h"
#include "tests/qt_paint_log.h"
#include "ui/Button.h"
#include "ui/Container.h"
#include "ui/Edit.h"
#include "ui/LayoutBuilder.h"
#include "ui/List.h"
#include "ui/ResourceManager.h"
#include "ui/Slider.h"
#include "ui/WindowBase.h"
#include "ui/qt/QtEventLoop.h"
#include "ui/qt/QtRenderer.h"

namespace {

// Stands in for the device object, which the device code builds; its children are the page.
class PagePlaceholder : public ui::HorizontalLayout {
  public:
    ui::AttrResult SetAttribute(std::string_view name, std::string_view value) override {
        const ui::AttrResult result = HorizontalLayout::SetAttribute(name, value);
        return result == ui::AttrResult::Unknown ? ui::AttrResult::Ok : result;
    }
};

// The main window's layout with the builder callback's sub-layouts, as the program builds them.
class PageWindow : public ui::WindowBase {
  public:
    std::string GetSkinFile() override { return "XML_MAIN"; }
    std::unique_ptr<ui::Control> CreateControl(std::string_view elementName) override {
        if (elementName == "HalvenorMouseDevice") {
            return std::make_unique<PagePlaceholder>();
        }
        if (elementName == "DeviceProfileUI") {
            ui::LayoutBuilder builder(GetPaintManager(), *GetPaintManager().GetResources());
            return builder.Build(CDeviceProfileUI::kLayout, this);
        }
        if (elementName == "KeySetControlUI") {
            ui::LayoutBuilder builder(GetPaintManager(), *GetPaintManager().GetResources());
            return builder.Build(CKeySetControlUI::kLayout, this);
        }
        if (elementName == "MacroSetControlUI") {
            ui::LayoutBuilder builder(GetPaintManager(), *GetPaintManager().GetResources());
            return builder.Build(CMacroControlUI::kLayout, this);
        }
        return panels::CreateCustomControl(elementName);
    }
    std::unique_ptr<ui::Control> BuildPart(const char* file) {
        ui::LayoutBuilder builder(GetPaintManager(), *GetPaintManager().GetResources());
        auto part = builder.Build(file, this);
        EXPECT_NE(part, nullptr) << builder.GetError();
        return part;
    }
};

struct Stage {
    int index;  // resolution index: 100 x + 200 up to 60, then 200 steps
    const char* resolution;
    bool enabled;
};
constexpr Stage kStages[] = {
    {6, "800", true}, {14, "1600", true}, {30, "3200", true}, {61, "6400", true}, {91, "12400", false}};
constexpr int kActiveStage = 1;
constexpr int kLights[] = {0x00C8FF, 0x7A5CFF, 0xC04DFF, 0xFF3D9A, 0x00E0B0, 0x00B4FF, 0x3D7BFF, 0x00C8FF};

class QtMousePage : public profiletest::TempFolder {
  protected:
    void SetUp() override {
        TempFolder::SetUp();
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        app_ = std::make_unique<QApplication>(argc_, argv_);
        resources_.SetSkinFolder(folders::DataFolder() + "skin/");
        ASSERT_TRUE(resources_.LoadIndex());
        panels::qt::RegisterPainters();
        std::string error;
        ASSERT_TRUE(resources_.LoadLanguage("lan_en.xml", &error)) << error;
        loop_ = std::make_unique<ui::qt::QtEventLoop>();
        ASSERT_TRUE(window_->Create(*loop_, resources_)) << window_->GetError();
        renderer_ = std::make_unique<ui::qt::QtRenderer>(window_->GetPaintManager());
        renderer_->BindWindow(window_.get());

        auto* pages = dynamic_cast<ui::TabLayout*>(window_->FindControl("device_switch"));
        auto* entries = dynamic_cast<ui::Container*>(window_->FindControl("device_select_layout"));
        ASSERT_TRUE(pages != nullptr && entries != nullptr);
        auto page = window_->BuildPart("XML\\DeviceXml\\mousedevice.xml");
        auto entry = window_->BuildPart("XML\\CustomControlXML\\DeviceOption.xml");
        ASSERT_TRUE(page != nullptr && entry != nullptr);
        pages->Add(std::move(page));
        auto* option = dynamic_cast<CDeviceOptionUI*>(entries->Add(std::move(entry)));
        ASSERT_NE(option, nullptr);
        option->SetEntryGroup("tab_header_device");
        option->BindDevicePage("device_switch", 0);
        option->SetDeviceIcon(2, 0);
        option->SetEntryName("mouse");
        option->SetLinked(true);
        option->SelectEntry(true);
        window_->FindControl("No_device_Link")->SetVisible(false);
        FillSample();
        window_->ShowWindow(true);
        QApplication::processEvents();
    }
    void TearDown() override {
        renderer_.reset();
        window_.reset();
        loop_.reset();
        app_.reset();
        TempFolder::TearDown();
    }

    // What the mouse shows after connecting: its stages, the active one in the accent, a stage switched
    // off, the profile, and one lighting frame on the picture.
    void FillSample() {
        for (int n = 0; n < 5; ++n) {
            const Stage& stage = kStages[n];
            auto* slider = Find<ui::Slider>("DPI_slider_", n);
            slider->SetValue(stage.index);
            const bool active = n == kActiveStage;
            slider->SetAttribute("bkimage",
                                 active ? "Control/SliderBar_BK3.png" : "Control/SliderBar_BK1.png");
            slider->SetAttribute("thumbimage",
                                 active ? "Control/SliderBar2_Thumb.png" : "Control/SliderBar1_Thumb.png");
            Find<ui::Control>("DPI_edit_", n)->SetText(stage.resolution);
            Find<ui::Option>("DPI_enable_check_", n)->Selected(stage.enabled, false);
            Find<ui::Control>("DPI_layout_", n)->SetEnabled(stage.enabled);
        }
        auto* profile = dynamic_cast<CDeviceProfileUI*>(window_->FindControl("DeviceProfileItem"));
        ASSERT_NE(profile, nullptr);
        profile->SetDeviceKind(2);
        profile->SetProfilePaths(Folder(), folders::DefaultDataFolder() + "mouse.Json");
        profile->LoadProfileList();
        profile->SelectTab(3);
        for (int n = 0; n < 8; ++n) {
            auto* light = dynamic_cast<CDeviceKeyButtonUI*>(
                window_->FindControl(n < 7 ? "light_" + std::to_string(n) : std::string("logo")));
            ASSERT_NE(light, nullptr);
            light->SetLightOverlay(kLights[n], 255, true);
        }
    }

    template <typename T>
    T* Find(const char* prefix, int n) {
        auto* control = dynamic_cast<T*>(window_->FindControl(prefix + std::to_string(n)));
        EXPECT_NE(control, nullptr) << prefix << n;
        return control;
    }
    QImage Grab() {
        QApplication::processEvents();
        return renderer_->GetHost()->grab().toImage();
    }

    int argc_ = 1;
    char name_[14] = "qt_mouse_page";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
    std::unique_ptr<ui::qt::QtEventLoop> loop_;
    ui::ResourceManager resources_;
    std::unique_ptr<PageWindow> window_ = std::make_unique<PageWindow>();
    std::unique_ptr<ui::qt::QtRenderer> renderer_;
};

bool IsAccent(const QColor& c) {
    return c.blue() > 200 && c.red() < 60 && c.green() > 110 && c.green() < 190;
}

TEST_F(QtMousePage, StagesShowTheirValuesAndTheActiveStageTheAccent) {
    const QImage image = Grab();
    if (const char* out = std::getenv("MOUSESORVEK_SCREENSHOT")) {
        EXPECT_TRUE(image.save(out)) << out;
    }
    for (int n = 0; n < 5; ++n) {
        auto* slider = Find<ui::Slider>("DPI_slider_", n);
        const ui::Rect r = slider->GetPos();
        ASSERT_GT(r.w, 100) << n;
        // The thumb's centre travels between half a thumb from either end.
        const int thumb = slider->GetThumbSize().cx;
        const int x = r.x + thumb / 2 + (r.w - thumb) * kStages[n].index / 91;
        const QColor centre = image.pixelColor(x, r.y + r.h / 2);
        if (n == kActiveStage) {
            EXPECT_TRUE(IsAccent(centre)) << "stage " << n << ": " << centre.name().toStdString();
            // The active track is the accent on both sides of the thumb.
            EXPECT_TRUE(IsAccent(image.pixelColor(r.x + 2, r.y + r.h / 2)));
            EXPECT_TRUE(IsAccent(image.pixelColor(r.x + r.w - 3, r.y + r.h / 2)));
        } else {
            EXPECT_FALSE(IsAccent(centre)) << "stage " << n;
            EXPECT_GT(centre.lightness(), 120) << "stage " << n << ": the thumb is drawn at the value";
            EXPECT_LT(image.pixelColor(x + thumb, r.y + r.h / 2).lightness(), 90)
                << "stage " << n << ": beside the thumb only the track";
        }
    }
}

// A stage switched off shows its number in the skin's disabled colour, as a disabled field does.
TEST_F(QtMousePage, AStageSwitchedOffShowsItsResolutionDimmed) {
    auto* edit = Find<ui::Edit>("DPI_edit_", 4);
    const QLineEdit* editor = renderer_->EditorFor(edit);
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(editor->isEnabled());
    EXPECT_EQ(editor->palette().color(QPalette::Disabled, QPalette::Text),
              QColor::fromRgba(edit->GetDisabledTextColor()));
    EXPECT_NE(edit->GetDisabledTextColor(), edit->GetTextColor());
    const QLineEdit* enabled = renderer_->EditorFor(Find<ui::Edit>("DPI_edit_", 0));
    ASSERT_NE(enabled, nullptr);
    EXPECT_TRUE(enabled->isEnabled());
}

TEST_F(QtMousePage, ASliderFillsUpToItsThumbAndThePictureShowsTheLights) {
    auto* functions = dynamic_cast<ui::TabLayout*>(window_->FindControl("device_function_switch"));
    ASSERT_NE(functions, nullptr);
    functions->SelectItem(2);
    auto* speed = dynamic_cast<ui::Slider*>(window_->FindControl("pointer_speed_slider"));
    ASSERT_NE(speed, nullptr);
    speed->SetValue(15);  // of 1-20
    const QImage image = Grab();
    const ui::Rect r = speed->GetPos();
    const int y = r.y + r.h / 2;
    const int thumb = speed->GetThumbSize().cx;
    const int reach = r.x + thumb / 2 + (r.w - thumb) * 14 / 19;
    EXPECT_TRUE(IsAccent(image.pixelColor(r.x + 3, y)));
    EXPECT_TRUE(IsAccent(image.pixelColor(reach - thumb, y)));
    EXPECT_FALSE(IsAccent(image.pixelColor(reach + thumb, y))) << "past the thumb only the track";
    EXPECT_GT(image.pixelColor(reach, y).lightness(), 200) << "the thumb";

    // The wheel's light in its colour at the middle of its button.
    const ui::Rect wheel = window_->FindControl("light_0")->GetPos();
    const QColor lit = image.pixelColor(wheel.x + wheel.w / 2, wheel.y + wheel.h / 2);
    EXPECT_GT(lit.blue(), 150);
    EXPECT_GT(lit.green(), 120);
}

// A lighting frame redraws the picture's light buttons and what lies over them, in the lights'
// rectangles, and nothing of the page under the picture; what reaches the screen is what a full redraw
// shows. A frame that changes no light, or the entry's redraw request alone, paints nothing. A change
// under the picture shows through it.
TEST_F(QtMousePage, ALightingFrameRepaintsTheLightsAloneAndShowsWhatAFullRedrawShows) {
    auto* picture = dynamic_cast<CSelectPanelUI*>(window_->FindControl("mouse_device_key_light"));
    ASSERT_NE(picture, nullptr);
    QWidget* host = renderer_->GetHost();
    auto onScreen = [&] {
        // Twice: a picture drawn the usual way takes its snapshot once the paint is through.
        QApplication::processEvents();
        QApplication::processEvents();
        return host->screen()->grabWindow(host->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    };
    auto fullRedraw = [&] {
        QApplication::processEvents();  // the model's changes placed first
        renderer_->DropSnapshots();     // the picture drawn over the page as any control, not copied
        return host->grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    onScreen();
    QRegion lights;
    std::vector<CDeviceKeyButtonUI*> changed;
    for (int n = 0; n < 7; n += 2) {
        auto* light = dynamic_cast<CDeviceKeyButtonUI*>(window_->FindControl("light_" + std::to_string(n)));
        ASSERT_NE(light, nullptr);
        changed.push_back(light);
        const ui::Rect r = light->GetPos();
        lights += QRect(r.x, r.y, r.w, r.h);
    }
    const ui::Rect p = picture->GetPos();
    const QRect pictureArea(p.x, p.y, p.w, p.h);

    for (const int colour : {0xFF2000, 0x20FF40}) {
        SCOPED_TRACE(colour);
        PaintLog log;
        for (CDeviceKeyButtonUI* light : changed) {
            light->SetLightOverlay(colour, 200, true);
        }
        picture->Invalidate();  // as the entry does after each frame
        const QImage shown = onScreen();
        ASSERT_FALSE(log.painted.empty());
        for (const auto& [object, region] : log.painted) {
            const auto* widget = qobject_cast<QWidget*>(object);
            ASSERT_NE(widget, nullptr);
            const QRegion inWindow = region.translated(widget->mapTo(host, QPoint(0, 0)));
            EXPECT_TRUE(pictureArea.contains(widget->geometry())) << "a widget outside the picture painted";
            EXPECT_TRUE((inWindow - lights).isEmpty()) << "painted beyond the lights";
        }
        EXPECT_TRUE(log.painted.count(renderer_->WidgetFor(changed[0])));
        EXPECT_EQ(shown, fullRedraw());
        onScreen();  // the picture takes its snapshot again
    }

    PaintLog unchanged;
    for (CDeviceKeyButtonUI* light : changed) {
        light->SetLightOverlay(0x20FF40, 200, true);
    }
    picture->Invalidate();
    onScreen();
    EXPECT_TRUE(unchanged.painted.empty()) << "a frame that changed no light painted";

    window_->FindControl("mouse_picture_column")->SetBkColor(0xFF3050A0);
    const QImage shown = onScreen();
    EXPECT_EQ(shown, fullRedraw()) << "the picture still shows what lay under it before";
}

}  // namespace
