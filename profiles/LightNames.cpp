#include "profiles/LightNames.h"

#include "profiles/JsonFile.h"
#include "profiles/JsonRead.h"

namespace profiles {

namespace {

const Json::Value& ModelArray(const Json::Value& file, const char* key, int modelIndex) {
    static const Json::Value null;
    if (modelIndex < 0) {
        return null;
    }
    return Element(Member(file, key), static_cast<size_t>(modelIndex));
}

}  // namespace

std::vector<std::string> LoadLightNames(const std::string& defaultLightPath,
                                        const std::string& lightConfigPath, int modelIndex,
                                        LightNameLists& lists) {
    std::vector<std::string> skipped;
    const CJsonFile file;
    const Json::Value defaults = file.ReadJsonFile(defaultLightPath);
    if (const Json::Value& modes = ModelArray(defaults, "DefaultLightName", modelIndex); modes.isArray()) {
        lists.modeNames.clear();
        lists.modeVisible.clear();
        for (const Json::Value& mode : modes) {
            lists.modeNames.push_back(TextOf(mode, "LightName"));
            lists.modeVisible.push_back(BoolOf(mode, "visible"));
        }
    } else {
        skipped.push_back(defaultLightPath);
    }
    if (const Json::Value& zones = ModelArray(defaults, "AreaLightName", modelIndex); zones.isArray()) {
        lists.zoneNames.clear();
        for (const Json::Value& zone : zones) {
            lists.zoneNames.push_back(TextOf(zone, "LightName"));
        }
    }
    const Json::Value config = file.ReadJsonFile(lightConfigPath);
    if (const Json::Value& custom = ModelArray(config, "LightInfo", modelIndex); custom.isArray()) {
        lists.customNames.clear();
        for (const Json::Value& effect : custom) {
            lists.customNames.push_back(TextOf(effect, "LightName"));
        }
    } else {
        skipped.push_back(lightConfigPath);
    }
    return skipped;
}

}  // namespace profiles
