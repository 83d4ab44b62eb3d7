// A connected keyboard at rest: its lighting and notification threads over 5 s of real time, as CPU of one
// core (process time, so run it alone), in the shipped profile's mode, which changes every light each frame.
// Argument 1: a picture takes the frames at its pace (every kPreviewIntervalMs), as a shown entry does;
// 0: nobody takes them (the window hidden), and the lighting thread wakes only now and then.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "devices/KeyboardDevice.h"
#include "panels/DeviceOption.h"
#include "sim/SimBus.h"

namespace {

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void BM_ConnectedKeyboardAtRest(benchmark::State& state) {
    const auto folder =
        std::filesystem::temp_directory_path() / ("ms_bench_keyboard_" + std::to_string(::getpid()));
    ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    auto bus = sim::MakeVirtualBus({DeviceKind::Keyboard});
    CHalvenorKeyboardDevice keyboard(bus);
    keyboard.SetKeyCount(126);
    keyboard.SetLightCount(126);
    keyboard.SetDeviceFolderName("keyboard");
    keyboard.SetLightConfigName("vardo_light");
    keyboard.SetProfileBaseName("bench");
    DeviceIdentityRow row;
    row.kind = DeviceKind::Keyboard;
    row.path = bus->PathsOf(0)[4];
    keyboard.OpenCommandChannel(row);
    keyboard.OpenNotificationChannel(bus->PathsOf(0)[3]);
    keyboard.OnConnected();
    const bool watched = state.range(0) != 0;
    double percent = 0;
    uint64_t frames = 0;
    for (auto _ : state) {
        const double cpu = CpuSeconds();
        const uint64_t serial = keyboard.GetFrameSerial();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(watched ? std::chrono::milliseconds(panels::kPreviewIntervalMs)
                                                : std::chrono::seconds(5));
            if (watched) {
                keyboard.GetFrameSerial();
            }
        }
        percent = (CpuSeconds() - cpu) / 5.0 * 100.0;
        frames = keyboard.GetFrameSerial() - serial;
    }
    state.counters["cpu_percent"] = percent;
    state.counters["frames_per_s"] = static_cast<double>(frames) / 5.0;
    keyboard.StopThreads();
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ConnectedKeyboardAtRest)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
