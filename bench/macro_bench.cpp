// The macro block at the largest macro area (255 x 128 bytes) filled to the last event: building it
// from parsed events, and apart from that, reading the list and macro files it comes from.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "macro/MacroImage.h"
#include "macro/MacroStore.h"

namespace {

// 255 x 128 gives 32,640 bytes, which is the exact size Check demands of every built block.
constexpr size_t kLargestCapacity = 255 * 128;

// The 50 macros a list may hold, sharing every event that still fits.
std::vector<std::vector<macro::MacroEvent>> FullBlockEntries() {
    constexpr size_t kMacros = macro::kMaxMacros;
    // The formula takes the header and 6 bytes per macro off the capacity and counts 4 bytes per
    // event, so the events fill the rest of the area.
    const size_t events = (kLargestCapacity - macro::kImageHeaderSize - 6 * kMacros) / 4;
    std::vector<std::vector<macro::MacroEvent>> entries(kMacros);
    for (size_t i = 0; i < events; ++i) {
        // Dealing the events round-robin spreads them evenly over all the macros, so every macro
        // holds some.
        entries[i % kMacros].push_back(
            {10, static_cast<int>(4 + i % 40), i % 2 == 0, static_cast<uint16_t>(i % 500)});
    }
    return entries;
}

// Throwing stops a misconfigured run instead of timing a block that does not fill the area.
void Check(const macro::BuiltImage& block) {
    if (block.result != 0 || block.bytes.size() != kLargestCapacity) {
        throw std::runtime_error("the benchmark block does not fill the macro area");
    }
}

void BM_MacroBlockBuild(benchmark::State& state) {
    const auto entries = FullBlockEntries();
    // The block is checked once before timing, so the loop measures only the build.
    Check(macro::BuildImage(entries, kLargestCapacity));
    for (auto _ : state) {
        auto block = macro::BuildImage(entries, kLargestCapacity);
        benchmark::DoNotOptimize(block.bytes.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kLargestCapacity));
}
BENCHMARK(BM_MacroBlockBuild)->Unit(benchmark::kMicrosecond);

class MacroFolder {
  public:
    // Any folder left by an earlier run is removed first. Each macro then gets an entry from Add
    // and its events from WriteMacro, and a failure of either throws.
    MacroFolder()
        : path_((std::filesystem::temp_directory_path() / ("ms_macro_bench_" + std::to_string(::getpid())))
                    .string()) {
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
        const macro::MacroStore store(path_);
        for (const auto& events : FullBlockEntries()) {
            const auto entry = store.Add();
            if (!entry || !store.WriteMacro(*entry, events)) {
                throw std::runtime_error("cannot write the benchmark's macro files");
            }
        }
    }
    // Removing the folder on destruction leaves no files behind after the benchmark.
    ~MacroFolder() { std::filesystem::remove_all(path_); }
    const std::string& Path() const { return path_; }

  private:
    std::string path_;
};

void BM_MacroFilesRead(benchmark::State& state) {
    const MacroFolder folder;
    // Building the block from the files first shows that they read back as a full block; the loop
    // then times only the reading.
    Check(macro::BuildMacroBlock(folder.Path(), kLargestCapacity));
    for (auto _ : state) {
        auto entries = macro::ReadMacroEntries(folder.Path());
        benchmark::DoNotOptimize(entries.data());
    }
}
BENCHMARK(BM_MacroFilesRead)->Unit(benchmark::kMicrosecond);

}  // namespace
