// Host-side cost of the command layer against the in-process simulated mouse: locks, checksum,
// copies and the simulated firmware's own work, with the wire trace and diagnostics off.
#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "device/DeviceProtocol.h"
#include "sim/SimBus.h"

namespace {

struct Fixture {
    std::shared_ptr<sim::SimBus> bus = sim::MakeVirtualBus({DeviceKind::Mouse});
    CDeviceProtocol protocol{bus};

    Fixture() {
        for (const auto& path : bus->PathsOf(0)) {
            if (path.ends_with("&col04")) {
                protocol.OpenChannel(path);
            }
        }
    }
};

void BM_Transact(benchmark::State& state) {
    Fixture f;
    std::array<uint8_t, 64> request{};
    request[0] = 0x04;
    request[3] = CDeviceProtocol::kBegin;
    CDeviceProtocol::PutChecksum(request);
    std::array<uint8_t, 64> reply{};
    size_t got = 0;
    for (auto _ : state) {
        if (f.protocol.Transact(request, reply, got) != 1) {
            state.SkipWithError("exchange failed");
            break;
        }
    }
}
BENCHMARK(BM_Transact)->Unit(benchmark::kMicrosecond);

void BM_WriteMacroData2KiB(benchmark::State& state) {
    Fixture f;
    std::vector<uint8_t> image(2048, 0x5A);
    for (auto _ : state) {
        if (f.protocol.WriteMacroData(image) != 1) {
            state.SkipWithError("write failed");
            break;
        }
    }
    // Seconds per chunk (shown with an SI prefix: "u" is microseconds).
    state.counters["per_chunk"] =
        benchmark::Counter(37.0 * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WriteMacroData2KiB)->Unit(benchmark::kMicrosecond);

}  // namespace
