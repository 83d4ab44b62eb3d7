// Saving a profile as the main window does on every slider release: read the file, change the section,
// write the styled text to a temporary file and rename it over the profile. The flush to disk is
// measured on its own (the "Flushed" rows); the rest shows where the time goes inside JsonCpp.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>

#include "platform/FileIo.h"
#include "platform/Folders.h"
#include "profiles/ProfileData.h"

namespace {

namespace fs = std::filesystem;

std::string Scratch(const std::string& name) {
    return (fs::temp_directory_path() / ("ms_profile_bench_" + std::to_string(::getpid()) + "_" + name))
        .string();
}

// The profile data with its write-back left unflushed, so the rows without "Flushed" leave the disk out.
template <class Base>
class Unflushed : public Base {
  public:
    bool WriteJson(const Json::Value& value, const std::string& path) override {
        return fileio::WriteFileAtomic(path, CJsonFile::StyledText(value), false);
    }
};

template <class T>
T Loaded(const std::string& shipped, const std::string& path) {
    fs::copy_file(folders::DefaultDataFolder() + shipped, path, fs::copy_options::overwrite_existing);
    T data;
    data.SetProfilePath(path);
    data.LoadProfile(path);
    return data;
}

template <class T>
void MouseSave(benchmark::State& state) {
    const std::string path = Scratch("mouse.Json");
    auto mouse = Loaded<T>("mouse.Json", path);
    auto stages = mouse.GetDpiStages();
    uint16_t dpi = 0;
    for (auto _ : state) {
        stages[0].dpiX = static_cast<uint16_t>(++dpi % 92);
        mouse.SetDpiStages(stages);
        benchmark::DoNotOptimize(mouse.Save());
    }
    fs::remove(path);
}

template <class T>
void KeyboardSave(benchmark::State& state) {
    const std::string path = Scratch("keyboard.Json");
    auto keyboard = Loaded<T>("keyboard.Json", path);
    auto system = keyboard.GetKeyboardSystem();
    for (auto _ : state) {
        system[0] ^= 1;
        keyboard.SetKeyboardSystem(system[0], system[1], system[2]);
        benchmark::DoNotOptimize(keyboard.Save());
    }
    fs::remove(path);
}

void BM_MouseProfileSave(benchmark::State& state) {
    MouseSave<Unflushed<CMouseProfiledata>>(state);
}
void BM_MouseProfileSaveFlushed(benchmark::State& state) {
    MouseSave<CMouseProfiledata>(state);
}
void BM_KeyboardProfileSave(benchmark::State& state) {
    KeyboardSave<Unflushed<CKeyboardProfiledata>>(state);
}
void BM_KeyboardProfileSaveFlushed(benchmark::State& state) {
    KeyboardSave<CKeyboardProfiledata>(state);
}

// The two JsonCpp halves of a keyboard save.
void BM_KeyboardProfileParse(benchmark::State& state) {
    const std::string path = folders::DefaultDataFolder() + "keyboard.Json";
    const CJsonFile file;
    for (auto _ : state) {
        benchmark::DoNotOptimize(file.ReadJsonFile(path));
    }
}
void BM_KeyboardProfileStyledText(benchmark::State& state) {
    const Json::Value doc = CJsonFile().ReadJsonFile(folders::DefaultDataFolder() + "keyboard.Json");
    for (auto _ : state) {
        benchmark::DoNotOptimize(CJsonFile::StyledText(doc));
    }
}

}  // namespace

BENCHMARK(BM_MouseProfileSave)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MouseProfileSaveFlushed)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeyboardProfileSave)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeyboardProfileSaveFlushed)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeyboardProfileParse)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeyboardProfileStyledText)->Unit(benchmark::kMicrosecond);
