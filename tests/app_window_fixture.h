#pragma once

// The main window on the real skin with a deterministic loop: the scan worker finds simulated devices on
// an in-process bus and the window shows, hides and selects their entries and pages.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "app/MainWnd.h"
#include "devices/MouseDevice.h"
#include "panels/CustomControls.h"
#include "panels/DeviceOption.h"
#include "platform/Diagnostics.h"
#include "platform/Folders.h"
#include "sim/SimBus.h"
#include "tests/quiet_desktop.h"
#include "ui/Container.h"
#include "ui/DeterministicEventLoop.h"
#include "ui/ResourceManager.h"

namespace windowtest {

using QuietDesktop = desktoptest::QuietDesktop;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A bus whose interfaces cannot be listed, as when the hidraw folder cannot be read.
class UnlistableBus : public IHidBus {
  public:
    bool EnumeratePaths(std::vector<std::string>&) override { return false; }
    std::shared_ptr<IHidChannel> Open(const std::string&, const HidOpenFlags&) override { return nullptr; }
};

class WindowTest : public testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::path(testing::TempDir()) / ("device_list_" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
        diag::SetTarget((dir_ / "diag.log").string());
        resources.SetSkinFolder(folders::DataFolder() + "skin/");
        std::string error;
        ASSERT_TRUE(resources.LoadIndex(&error)) << error;
        panels::RegisterCustomControls();
    }
    void TearDown() override {
        window.reset();
        diag::SetTarget("");
        fs::remove_all(dir_);
    }

    // Starts the window on `bus` and waits for the first scan to show it.
    void Start() {
        window = std::make_unique<CMainWnd>(desktop);
        window->UseDeviceBus({windowBus, true});
        ASSERT_TRUE(window->Create(loop, resources)) << window->GetError();
        window->ShowWindow(true);
        EXPECT_FALSE(window->IsVisible()) << "hidden until the first scan has looked at every interface";
        ASSERT_TRUE(PumpUntil([&] { return window->IsVisible(); }));
        list = window->GetDeviceList();
        ASSERT_NE(list, nullptr);
    }

    // Delivers what the scan worker sends until done() holds; a guard against hanging, not a measurement.
    bool PumpUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + 20s;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) {
                return false;
            }
            loop.RunUntilIdle();
            std::this_thread::sleep_for(2ms);
        }
        return true;
    }

    bool NoDeviceShown() const { return window->FindControl("No_device_Link")->IsVisible(); }
    int SelectedPage(const char* tab) const {
        return dynamic_cast<ui::TabLayout*>(window->FindControl(tab))->GetCurSel();
    }
    std::string Diagnostics() const {
        std::ifstream in(dir_ / "diag.log");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path dir_;
    ui::DeterministicEventLoop loop;
    ui::ResourceManager resources;
    QuietDesktop desktop;
    std::shared_ptr<sim::SimBus> bus = std::make_shared<sim::SimBus>();
    std::shared_ptr<IHidBus> windowBus = bus;
    std::unique_ptr<CMainWnd> window;
    app::DeviceList* list = nullptr;
};

}  // namespace windowtest
