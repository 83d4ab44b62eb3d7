/*
 * Helpers for device tests. Commands reduces a simulated firmware's transcript to one command byte
 * per report. BuildMousePage attaches to a device the named controls of the mouse page, so the
 * device can find them by name. DeviceTest gives each test its own temporary folder, with
 * XDG_CONFIG_HOME and the diagnostics target pointed into it; UserFolder and Diagnostics depend on
 * SetUp having run.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numeric>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "devices/MouseDevice.h"
#include "panels/KeyButtons.h"
#include "platform/Diagnostics.h"
#include "sim/SimBus.h"
#include "tests/wire_request.h"
#include "ui/Button.h"
#include "ui/Edit.h"
#include "ui/List.h"
#include "ui/Slider.h"

namespace devicetest {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

using wiretest::Request;

// Takes the byte at index 3 of each report, in transcript order, so each report must hold at least
// four bytes.
inline Bytes Commands(const sim::Firmware& firmware) {
    Bytes commands;
    for (const auto& report : firmware.Transcript()) {
        commands.push_back(report[3]);
    }
    return commands;
}

template <class T>
T* AddNamed(ui::Container& parent, const std::string& name) {
    auto control = std::make_unique<T>();
    control->SetName(name);
    // Add hands back the base pointer to the control the parent now owns; it was made as a T, so
    // the cast back is exact.
    return static_cast<T*>(parent.Add(std::move(control)));
}

// The controls of the mouse page that the device drives, as the page layout names them.
inline void BuildMousePage(CHalvenorUSBDevice& device) {
    // Ten keys, seven lights and the logo live inside the picture panel; each of the five stages
    // has a layout holding its slider and edit, with its check box and polling option on the
    // device.
    auto* picture = AddNamed<CSelectPanelUI>(device, "device_picture");
    for (int k = 0; k < 10; ++k) {
        AddNamed<CDeviceKeyButtonUI>(*picture, "key_" + std::to_string(k));
    }
    for (int l = 0; l < 7; ++l) {
        AddNamed<CDeviceKeyButtonUI>(*picture, "light_" + std::to_string(l));
    }
    AddNamed<CDeviceKeyButtonUI>(*picture, "logo");
    for (int n = 0; n < 5; ++n) {
        auto* layout = AddNamed<ui::VerticalLayout>(device, "DPI_layout_" + std::to_string(n));
        AddNamed<ui::Slider>(*layout, "DPI_slider_" + std::to_string(n));
        AddNamed<ui::Edit>(*layout, "DPI_edit_" + std::to_string(n));
        AddNamed<ui::CheckBox>(device, "DPI_enable_check_" + std::to_string(n));
        AddNamed<ui::Option>(device, "polling_rate_option_" + std::to_string(n));
    }
    for (const char* name : {"pointer_speed_slider", "scroll_speed_slider", "double_click_slider"}) {
        AddNamed<ui::Slider>(device, name)->SetMaxValue(1000);
    }
    AddNamed<ui::CheckBox>(device, "pointer_precision_check");
    AddNamed<ui::CheckBox>(device, "scrolls_page_check");
    AddNamed<ui::List>(device, "device_setkeyinfo_list");
}

// A user folder and a diagnostics file of the test's own; the data folder is the shipped one.
class DeviceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The suite, test name and process id keep concurrent runs and different tests out of each
        // other's folders.
        dir_ = fs::temp_directory_path() / (std::string("ms_devices_") + info->test_suite_name() + "_" +
                                            info->name() + "_" + std::to_string(::getpid()));
        // Clears whatever a run with the same name and pid left behind.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        const char* old = std::getenv("XDG_CONFIG_HOME");
        // Kept so TearDown can restore the variable, or unset it if it was absent.
        oldConfig_ = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
        ::setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
        diag::SetTarget((dir_ / "diag.log").string());
    }
    void TearDown() override {
        // Diagnostics are detached before the folder holding their file is removed.
        diag::SetTarget("");
        if (oldConfig_) {
            ::setenv("XDG_CONFIG_HOME", oldConfig_->c_str(), 1);
        } else {
            ::unsetenv("XDG_CONFIG_HOME");
        }
        fs::remove_all(dir_);
    }

    std::string UserFolder(const std::string& device) const {
        // Sits under "config" because SetUp points XDG_CONFIG_HOME there; for "mouse" it yields
        // dir_/config/MouseSorvek/mouse/ with a trailing slash.
        return (dir_ / "config" / "MouseSorvek" / device).string() + "/";
    }
    static std::string ReadText(const fs::path& path) {
        // A file that does not exist yields an empty string.
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string Diagnostics() const { return ReadText(dir_ / "diag.log"); }

    fs::path dir_;
    std::optional<std::string> oldConfig_;
};

}  // namespace devicetest
