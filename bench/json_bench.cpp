// Writing a profile-sized JSON document (about 10 KB) through the one JSON file class, with and
// without the flush to disk that makes the write crash-safe.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>

#include "platform/FileIo.h"
#include "profiles/JsonFile.h"

namespace {

// Sixty-four key entries with two assignments each and twenty light entries bring the styled text
// to roughly the size the header names.
Json::Value TenKilobyteDocument() {
    Json::Value root;
    root["profilename"] = "Benchmark";
    root["profileUUID"] = "2026_12_12_10_00_00_000";
    Json::Value& device = root["Device"][0];
    for (int key = 0; key < 64; ++key) {
        device["KeyList"][key]["Assignment"] = 0x200000 + key;
        device["KeyList"][key]["DefaultAssignment"] = 0x200000 + key;
    }
    for (int light = 0; light < 20; ++light) {
        Json::Value& entry = device["LightList"][light];
        entry["LEDREGMode"] = light % 9;
        entry["LEDBrightness"] = 4;
        entry["red"] = 255;
        entry["green"] = light;
        entry["blue"] = 0;
    }
    return root;
}

// The process id in the name keeps two concurrent runs off each other's file.
std::string BenchPath() {
    return (std::filesystem::temp_directory_path() / ("ms_bench_" + std::to_string(::getpid()) + ".Json"))
        .string();
}

void BM_JsonWriteFlushed(benchmark::State& state) {
    const Json::Value doc = TenKilobyteDocument();
    const std::string path = BenchPath();
    // The file object is built once, outside the loop, so each iteration times only the write.
    CJsonFile file;
    for (auto _ : state) {
        benchmark::DoNotOptimize(file.WriteJsonFile(doc, path));
    }
    // The label reports the size of the text the write produces, so results can be compared per
    // byte.
    state.SetLabel(std::to_string(CJsonFile::StyledText(doc).size()) + " bytes");
    std::filesystem::remove(path);
}
BENCHMARK(BM_JsonWriteFlushed)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_JsonWriteNoFlush(benchmark::State& state) {
    const Json::Value doc = TenKilobyteDocument();
    const std::string path = BenchPath();
    for (auto _ : state) {
        // The styled text is produced inside the loop, as in the flushed row, so the two rows
        // differ only by the false argument that leaves the flush out.
        benchmark::DoNotOptimize(fileio::WriteFileAtomic(path, CJsonFile::StyledText(doc), false));
    }
    std::filesystem::remove(path);
}
BENCHMARK(BM_JsonWriteNoFlush)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
