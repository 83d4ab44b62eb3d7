#pragma once

// The main window on the real skin with a simulated mouse on an in-process bus, driven in real time: the
// scan worker polls the bus, the device objects run their threads, and the window's loop delivers their
// work at once and fires its timers when their time has come on the wall clock.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/DeviceList.h"
#include "app/MainWnd.h"
#include "devices/MouseDevice.h"
#include "panels/CustomControls.h"
#include "panels/DeviceOption.h"
#include "platform/Folders.h"
#include "sim/SimBus.h"
#include "tests/quiet_desktop.h"
#include "ui/DeterministicEventLoop.h"
#include "ui/ResourceManager.h"
#include "ui/Slider.h"

namespace benchtest {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The window with one simulated mouse (or another kind), up and connected.
class MouseWindow {
  public:
    explicit MouseWindow(DeviceKind kind = DeviceKind::Mouse)
        : folder_(fs::temp_directory_path() / ("ms_bench_list_" + std::to_string(::getpid()))) {
        fs::remove_all(folder_);
        ::setenv("XDG_CONFIG_HOME", (folder_ / "config").c_str(), 1);
        resources_.SetSkinFolder(folders::DataFolder() + "skin/");
        ok_ = resources_.LoadIndex() && panels::RegisterCustomControls();
        firmware_ = bus_->Device(bus_->Attach(kind));
        window_ = std::make_unique<CMainWnd>(desktop_);
        window_->UseDeviceBus({bus_, true});
        ok_ = ok_ && window_->Create(loop_, resources_);
        if (ok_) {
            window_->ShowWindow(true);
            ok_ = Pump([&] { return window_->GetDeviceList() != nullptr && Shown(); }) && Settle();
        }
    }
    ~MouseWindow() {
        window_.reset();
        fs::remove_all(folder_);
    }

    bool Ok() const { return ok_; }
    sim::Firmware& Firmware() { return *firmware_; }
    ui::Control* FindControl(const std::string& name) const { return window_->FindControl(name); }
    bool Shown() const { return window_->GetDeviceList()->LinkedCount() == 1; }
    CHalvenorMouseDevice* Mouse() const {
        return dynamic_cast<CHalvenorMouseDevice*>(window_->GetDeviceList()->CurrentDevice());
    }
    // What the stage controls show as the active stage: the slider in the accent's images.
    bool ShowsActiveStage(int stage) const {
        const auto* slider =
            dynamic_cast<ui::Slider*>(window_->FindControl("DPI_slider_" + std::to_string(stage)));
        return slider != nullptr && slider->GetImage("bkimage") == "Control/SliderBar_BK3.png";
    }

    // Runs the loop in real time until done() holds: queued work at once, timers once due on the wall
    // clock (the loop's clock is brought up to it before queued work runs, so a timer started by that
    // work counts from now). False after 10 s.
    bool Pump(const std::function<bool()>& done) {
        const auto limit = Clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (Clock::now() > limit) {
                return false;
            }
            const auto wall = static_cast<uint64_t>(
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_).count());
            while (loop_.NowMs() < wall) {
                loop_.Advance(1);  // by the millisecond: work queued on the way runs at its own time
            }
            if (loop_.RunUntilIdle() == 0) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        }
        return true;
    }
    // The entry's connection timer and the reads it starts are through.
    bool Settle() {
        const auto until = Clock::now() + std::chrono::milliseconds(panels::kRefreshDelayMs + 300);
        return Pump([&] { return Clock::now() >= until; }) &&
               window_->GetDeviceList()->CurrentDevice() != nullptr;
    }

  private:
    fs::path folder_;
    const Clock::time_point start_ = Clock::now();
    ui::DeterministicEventLoop loop_;
    ui::ResourceManager resources_;
    desktoptest::QuietDesktop desktop_;
    std::shared_ptr<sim::SimBus> bus_ = std::make_shared<sim::SimBus>();
    std::shared_ptr<sim::Firmware> firmware_;
    std::unique_ptr<CMainWnd> window_;
    bool ok_ = false;
};

inline void Report(benchmark::State& state, std::vector<double> ms) {
    if (ms.empty()) {
        return;
    }
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["min_ms"] = ms.front();
    state.counters["max_ms"] = ms.back();
}

inline double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

}  // namespace benchtest
