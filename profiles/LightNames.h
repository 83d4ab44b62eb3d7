#pragma once

// The name lists of the lighting panel: the built-in modes and zones of a model (from the shipped
// default light file) and the user's custom effects (from the light configuration).

#include <string>
#include <vector>

namespace profiles {

struct LightNameLists {
    std::vector<std::string> modeNames;  // language keys, in mode-number order
    std::vector<bool> modeVisible;       // a hidden mode still holds its number
    std::vector<std::string> zoneNames;  // language keys
    std::vector<std::string> customNames;
};

// Each list is replaced only when its file reads and holds an array at the model index; otherwise it
// keeps what it had, and the file is among those returned.
std::vector<std::string> LoadLightNames(const std::string& defaultLightPath,
                                        const std::string& lightConfigPath, int modelIndex,
                                        LightNameLists& lists);

}  // namespace profiles
