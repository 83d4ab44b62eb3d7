// The gallery on the shipped skin: every control of the program's own is in it with its sample data, the
// device list's icon names resolve to files of the skin, and once the sample device has connected the
// window arms no timer and redraws nothing until something happens.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "app/GalleryWnd.h"
#include "panels/CustomControls.h"
#include "panels/DeviceOption.h"
#include "panels/Displays.h"
#include "panels/KeyButtons.h"
#include "panels/ListItems.h"
#include "platform/Folders.h"
#include "ui/Container.h"
#include "ui_test_support.h"

namespace {

namespace fs = std::filesystem;

class Redraws : public ui::IRenderObserver {
  public:
    void ControlChanged(ui::Control*) override { ++count; }
    void ControlInvalidated(ui::Control*) override { ++count; }
    void LayoutUpdated() override { ++count; }
    int count = 0;
};

void Collect(ui::Control* control, std::set<std::string>& classes, std::vector<ui::Control*>& all) {
    classes.insert(std::string(control->GetClass()));
    all.push_back(control);
    if (auto* container = dynamic_cast<ui::Container*>(control)) {
        for (int i = 0; i < container->GetCount(); ++i) {
            Collect(container->GetItemAt(i), classes, all);
        }
    }
}

class Gallery : public ::testing::Test {
  protected:
    void SetUp() override {
        resources.SetSkinFolder(folders::DataFolder() + "skin/");
        ASSERT_TRUE(resources.LoadIndex());
        window.GetPaintManager().SetRenderObserver(&redraws);
        ASSERT_TRUE(window.Create(loop, resources)) << window.GetError();
        window.ShowWindow(true);
    }
    void TearDown() override { window.GetPaintManager().SetRenderObserver(nullptr); }

    ui::ResourceManager resources;
    ui::DeterministicEventLoop loop;
    Redraws redraws;
    GalleryWnd window;
};

TEST_F(Gallery, ShowsEveryControlWithSampleData) {
    std::set<std::string> classes;
    std::vector<ui::Control*> all;
    Collect(window.GetPaintManager().GetRoot(), classes, all);
    for (const char* expected : {"DeviceOption", "DeviceKeyButton", "SelectPanel", "CircleProgress",
                                 "HandImgButton", "HandImgSelectButton", "RedioMacroButton",
                                 "ComboEditContainerElement", "CloudShareListItemUI", "Wnd"}) {
        EXPECT_TRUE(classes.count(expected)) << expected;
    }
    int entries = 0;
    int linked = 0;
    std::set<std::string> icons;
    for (ui::Control* control : all) {
        if (auto* entry = dynamic_cast<CDeviceOptionUI*>(control)) {
            ++entries;
            linked += entry->IsLinked() ? 1 : 0;
            icons.insert(entry->GetNormalImage());
        }
        if (auto* row = dynamic_cast<CComboEditContainerElementUI*>(control)) {
            EXPECT_EQ(row->GetContentError(), "");
        }
    }
    EXPECT_EQ(entries, 7);
    EXPECT_EQ(linked, 6);  // the unlinked one is hidden
    EXPECT_EQ(icons.size(), 7u);
    for (const char* name : {"gallery_pie", "gallery_bars"}) {
        auto* chart = dynamic_cast<CChartViewUI*>(window.FindControl(name));
        ASSERT_NE(chart, nullptr) << name;
        EXPECT_FALSE(chart->PieSlices().empty()) << name;
    }
}

// Every image name the device list can ask for is a file of the skin.
TEST_F(Gallery, EveryDeviceIconNameIsAFileOfTheSkin) {
    const char* suffixes[] = {"_device_normal.png", "_device_selected.png", "_device_synchro_normal.png",
                              "_device_synchro_selected.png"};
    for (const auto& [kind, variant] : {std::pair{1, 0}, {2, 0}, {3, 0}, {3, 1}, {4, 0}, {5, 0}, {6, 0}}) {
        const std::string prefix = panels::DeviceIconPrefix(kind, variant);
        for (const char* suffix : suffixes) {
            const std::string name = "common/device_ico/" + prefix + suffix;
            const std::string path = resources.ResolvePath(name);
            EXPECT_TRUE(fs::is_regular_file(path)) << name << " -> " << path;
            EXPECT_TRUE(path.ends_with(".svg")) << path;
        }
    }
}

TEST_F(Gallery, AtRestNothingWakes) {
    // The sample device connects after the entry's start-up delay and lights the picture once.
    loop.Advance(1000);
    auto* logo = dynamic_cast<CDeviceKeyButtonUI*>(window.FindControl("light_logo"));
    ASSERT_NE(logo, nullptr);
    EXPECT_TRUE(logo->IsLightOn());
    EXPECT_EQ(loop.ArmedTimerCount(), 0u);
    EXPECT_EQ(loop.QueuedCount(), 0u);

    redraws.count = 0;
    loop.Advance(60000);
    EXPECT_EQ(redraws.count, 0);

    // Hidden and shown again, minimised and restored: still nothing armed.
    window.Minimize();
    window.Restore();
    window.ShowWindow(false);
    window.ShowWindow(true);
    loop.Advance(60000);
    EXPECT_EQ(loop.ArmedTimerCount(), 0u);
    EXPECT_EQ(loop.QueuedCount(), 0u);
}

TEST_F(Gallery, ClosingEndsTheRun) {
    loop.Post([this] { window.Close(); });
    EXPECT_FALSE(loop.RunUntil([] { return false; }));
    EXPECT_TRUE(loop.IsQuitting());
    EXPECT_TRUE(window.IsDestroyed());
}

}  // namespace
