/*
 * Fits lighting data to a device kind, using the layout FindLightKindLayout gives for it.
 * ReadLightNames logs each unusable name file and cuts both mode lists to the kind's built-in
 * count; ClampLightInfo caps levels, folds flags to 0 or 1 and resets unsupported modes to 0.
 */
#include "devices/LightPanelData.h"

#include <algorithm>

#include <fmt/format.h>

#include "panels/LightLayout.h"
#include "platform/Diagnostics.h"

namespace devices {

profiles::LightNameLists ReadLightNames(int kind, const std::string& defaultLightPath,
                                        const std::string& lightConfigPath, int modelIndex) {
    profiles::LightNameLists lists;
    for (const std::string& file :
         profiles::LoadLightNames(defaultLightPath, lightConfigPath, modelIndex, lists)) {
        diag::Write(fmt::format("light names: {} skipped (missing, unreadable or no list for model {})", file,
                                modelIndex));
    }
    const panels::LightKindLayout* layout = panels::FindLightKindLayout(kind);
    // No layout counts as no modes, so every listed mode is cut; with 10 built-in modes, 12 listed
    // names are logged and cut to 10.
    const auto own = static_cast<size_t>(layout != nullptr ? layout->builtInModes : 0);
    if (lists.modeNames.size() > own) {
        diag::Write(fmt::format("light names: {} lists {} modes for model {}, the device has {}",
                                defaultLightPath, lists.modeNames.size(), modelIndex, own));
        lists.modeNames.resize(own);
        lists.modeVisible.resize(own);
    }
    return lists;
}

LightInfo ClampLightInfo(LightInfo info, int kind, size_t customCount) {
    info.light = std::min(info.light, kMaxLightLevel);
    info.speed = std::min(info.speed, kMaxLightLevel);
    info.fx = info.fx != 0 ? 1 : 0;
    info.multiColor = info.multiColor != 0 ? 1 : 0;
    const panels::LightKindLayout* layout = panels::FindLightKindLayout(kind);
    const int mode = info.selectItem;
    const bool own = layout != nullptr && mode < layout->builtInModes;
    // With firstCustomMode 12 and customCount 3, modes 12 to 14 stay and 15 becomes 0; a negative
    // firstCustomMode means no custom modes.
    const bool custom = layout != nullptr && layout->firstCustomMode >= 0 &&
                        mode >= layout->firstCustomMode &&
                        static_cast<size_t>(mode - layout->firstCustomMode) < customCount;
    if (!own && !custom) {
        info.selectItem = 0;
    }
    return info;
}

}  // namespace devices
