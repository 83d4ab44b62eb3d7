#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "profiles/LightNames.h"
#include "profiles/ProfileData.h"

// What a device object hands its lighting panel and takes back from it.
namespace devices {

inline constexpr uint8_t kMaxLightLevel = 4;  // brightness and speed levels 0-4

// The name lists of the kind's lighting panel, with only the modes the kind has (a default light file
// listing more shows as many as the kind has); each file that could not be used is named in the
// diagnostics.
profiles::LightNameLists ReadLightNames(int kind, const std::string& defaultLightPath,
                                        const std::string& lightConfigPath, int modelIndex);

// The setting as the kind takes it: levels above 4 are 4, the flags 0 or 1, and a mode the kind does
// not have (or a custom effect no longer listed) mode 0.
LightInfo ClampLightInfo(LightInfo info, int kind, size_t customCount);

}  // namespace devices
