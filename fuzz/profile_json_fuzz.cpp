// fuzz-sources: profiles/ProfileData.cpp profiles/ProfileStore.cpp profiles/LightNames.cpp
// fuzz-sources: profiles/JsonRead.cpp profiles/JsonFile.cpp
// fuzz-sources: platform/Diagnostics.cpp platform/linux/FileIo.cpp platform/linux/Folders.cpp base/CaseBlind.cpp
// Profile files, profile lists, light files and imported profiles are user-editable: any bytes must read as
// empty, null or zero results, survive every setter and save, and never name a file outside the folder.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "profiles/LightNames.h"
#include "profiles/ProfileData.h"
#include "profiles/ProfileStore.h"

namespace {

const std::string& Folder() {
    static const std::string folder = [] {
        char pattern[] = "/tmp/ms_profile_fuzz_XXXXXX";
        const char* made = mkdtemp(pattern);
        if (!made) {
            abort();
        }
        return std::string(made) + "/";
    }();
    return folder;
}

void WriteInput(const std::string& path, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        abort();
    }
    std::fwrite(data, 1, size, f);
    std::fclose(f);
}

template <class T>
T Loaded(const std::string& path) {
    T profile;
    profile.SetProfilePath(path);
    profile.SetDefaultProfilePath(path);
    profile.SetLightConfigPath(path);
    profile.LoadProfile(path);
    profile.LoadLightConfig(path);
    return profile;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Each input starts from an empty folder, so files made by earlier inputs cannot pile up.
    std::filesystem::remove_all(Folder());
    std::filesystem::create_directories(Folder());
    const std::string input = Folder() + "input.Json";
    WriteInput(input, data, size);

    auto mouse = Loaded<CMouseProfiledata>(input);
    mouse.GetLightInfo();
    mouse.GetLightEffects();
    mouse.GetLightList();
    auto keys = mouse.GetKeyList();
    auto stages = mouse.GetDpiStages();
    const auto system = mouse.GetMouseSystem();
    mouse.GetCorrectInfo();
    mouse.SetKeyList(keys);
    mouse.SetDpiStages(stages);
    mouse.SetActiveDpiStage(mouse.GetActiveDpiStage());
    mouse.SetMouseSystem(system[0], system[1], system[2]);

    auto keyboard = Loaded<CKeyboardProfiledata>(input);
    const int group = keyboard.GetCustomLightGroup();
    keyboard.SetCustomLightColors(keyboard.GetCustomLightColors(group, 126), group);
    const auto kbSystem = keyboard.GetKeyboardSystem();
    keyboard.SetKeyboardSystem(kbSystem[0], kbSystem[1], kbSystem[2]);

    auto headset = Loaded<CDe6533Profiledata>(input);
    const auto set = headset.GetSystemSetStages();
    headset.SetEqValues(set[2], headset.GetEqValues(set[2]));
    headset.SetCustomEqValues(set[3], headset.GetCustomEqValues(set[3]));
    headset.SetCustomEqNames(headset.GetCustomEqNames());
    headset.SetSystemSetStages(set);
    headset.Save();

    profiles::LightNameLists lists;
    for (int model = 0; model < 4; ++model) {
        profiles::LoadLightNames(input, input, model, lists);
    }

    // The same bytes as a profile list and as an imported profile.
    WriteInput(Folder() + profiles::ProfileStore::kListFileName, data, size);
    profiles::ProfileStore store(profiles::ProfileKind::Headset, Folder(), input);
    store.LoadProfileList();
    store.ImportProfile(input);
    store.RenameProfile("fuzz");
    store.ResetProfile();
    store.DeleteProfile();
    return 0;
}
