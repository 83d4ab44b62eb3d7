/*
 * Tests the device power panel by building it from the skin's own layout inside a test window.
 * Each test gives the panel a device kind and a raw status record, then reads back the text,
 * progress value, visibility and images of its named parts. SetUp must run in a fixed order:
 * register the custom controls, load the skin index, create the window, then build the panel
 * against the window's paint manager. The tree owns the panel, and `panel` is only a typed view
 * into it. A test that needs a fresh panel resets the tree and calls SetUp again.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "panels/CustomControls.h"
#include "panels/MpDevicePowerUI.h"
#include "platform/Folders.h"
#include "ui/DeterministicEventLoop.h"
#include "ui/LayoutBuilder.h"
#include "ui/ResourceManager.h"
#include "ui/Slider.h"
#include "ui_test_support.h"

namespace {

// The power panel as the device list builds it, from the skin's own layout.
class PowerPanel : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(panels::RegisterCustomControls());
        resources.SetSkinFolder(folders::DataFolder() + "skin/");
        ASSERT_TRUE(resources.LoadIndex());
        // The main window's styles, as the device list builds the panel in it.
        const auto skin =
            std::filesystem::temp_directory_path() / ("power_main_" + std::to_string(getpid()) + ".xml");
        // The file name carries the process id, so parallel runs do not overwrite each other's
        // window file.
        std::ofstream(skin) << uitest::WindowXml(
            "400,100", "<Import source=\"XML/Common/theme.xml\"/><VerticalLayout/>");
        window = std::make_unique<uitest::TestWindow>(skin.string());
        ASSERT_TRUE(window->Create(loop, resources)) << window->GetError();
        // The file is only needed while Create reads it, so it is removed as soon as the window
        // exists.
        std::filesystem::remove(skin);
        ui::LayoutBuilder builder(window->GetPaintManager(), resources);
        tree = builder.Build(CMpDevicePowerUI::kLayout, nullptr);
        // The cast yields null when the layout's root is not the power panel, and the assertion
        // then reports the builder's error.
        panel = dynamic_cast<CMpDevicePowerUI*>(tree.get());
        ASSERT_NE(panel, nullptr) << builder.GetError();
    }
    ui::Control* Part(const char* name) const { return panel->FindSubControl(name); }
    // Joins every visible fact of the panel into one comparable string. The parts are the value
    // text, " bar " with the progress value, " hidden" when the bar is invisible, the status
    // image, " wireless" when the logo shows, and the phone image, for example "30% bar 70
    // file='power/powered.png' power/Phone_type_no_device.png".
    std::string Shown() const {
        auto* progress = dynamic_cast<ui::Progress*>(Part("device_Power_progress"));
        return Part("device_power_value")->GetText() + " bar " + std::to_string(progress->GetValue()) +
               (progress->IsVisible() ? "" : " hidden") + " " +
               Part("device_power_status")->GetImage("bkimage") +
               (Part("device_wuxian_logo")->IsVisible() ? " wireless" : "") + " " +
               Part("device_phone_type")->GetImage("bkimage");
    }

    ui::ResourceManager resources;
    ui::DeterministicEventLoop loop;
    std::unique_ptr<uitest::TestWindow> window;
    std::unique_ptr<ui::Control> tree;
    CMpDevicePowerUI* panel = nullptr;
};

TEST_F(PowerPanel, ShowsChargeStateWirelessAndPhoneByKind) {
    // The quoted file='…' form is what the panel writes itself, while the bare path is the
    // layout's untouched attribute, so the two strings tell "set to no phone" apart from "never
    // set".
    const std::string noPhone = "file='power/Phone_type_no_device.png'";
    const std::string layoutPhone = "power/Phone_type_no_device.png";  // a mouse leaves it as laid out
    struct Case {
        int kind;
        std::vector<uint8_t> status;
        std::string shown;
    };
    // In these expectations the first record byte is the percentage and the bar shows its
    // complement: 30 gives bar 70, 5 gives 95, 100 gives 0. An empty record reads as 0% with bar
    // 100. With kind 6 and a fourth byte of 1, the bar is hidden and the wireless mark and image
    // show. With kind 3 the sixth byte picks the phone image: 2 gives the samsung image, and 9
    // gives the no-device image.
    const std::vector<Case> cases = {
        {2, {30, 0, 0, 0}, "30% bar 70 file='power/powered.png' " + layoutPhone},
        {6, {30, 1, 0, 1}, "30% bar 70 hidden file='power/wuxian_powering.png' wireless " + layoutPhone},
        {2, {5, 1, 0, 0}, "5% bar 95 file='power/powering.png' " + layoutPhone},
        {2, {100, 2}, "100% bar 0 file='power/power.png' " + layoutPhone},
        // Only a mouse shows the wireless mark; only a pad shows the phone.
        {3, {40, 0, 0, 1, 0, 2}, "40% bar 60 file='power/powered.png' file='power/Phone_type_samsung.png'"},
        {3, {40, 0, 0, 0, 0, 9}, "40% bar 60 file='power/powered.png' " + noPhone},
        {3, {}, "0% bar 100 file='power/powered.png' " + noPhone},
    };
    for (const Case& c : cases) {
        // The old tree is freed before SetUp replaces the window whose paint manager it was built
        // against.
        tree.reset();
        SetUp();
        // Names the failing case by its kind and record length, since the loop otherwise gives no
        // clue which entry broke.
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " record of " << c.status.size());
        panel->SetKind(c.kind, 0);
        panel->Update(c.status);
        EXPECT_EQ(Shown(), c.shown);
    }
}

TEST_F(PowerPanel, LongRecordIsCutAndAMissingControlLeavesThePanelAlone) {
    // A 200-byte record far exceeds any field the panel reads, yet its first byte, 12, is still
    // shown as "12%".
    std::vector<uint8_t> longRecord(200, 0);
    longRecord[0] = 12;
    panel->SetKind(2, 0);
    panel->Update(longRecord);
    EXPECT_EQ(Part("device_power_value")->GetText(), "12%");

    tree.reset();
    SetUp();
    // With one part it looks up gone, Update changes nothing, not even the value text. Shown()
    // cannot be used after this, because Part("device_phone_type") now returns null.
    panel->FindSubControl("device_phone_type")->SetName("renamed");
    panel->Update(std::vector<uint8_t>{50, 2});
    EXPECT_EQ(Part("device_power_value")->GetText(), "0%") << "the layout's own text";
}

}  // namespace
