#pragma once

#include <json/value.h>

#include <string>

namespace update {

// Where the update service is and whether the program asks it at start. No public service exists for
// these devices, so none is configured unless a packager (at build time), the user's settings file or
// the environment names one.
struct UpdateSettings {
    std::string serviceUrl;   // the base address, ending in '/'; empty: no service
    bool autoCheck = true;    // ask the service when the program starts
    std::string extraCaFile;  // PEM authorities trusted besides the system's
    std::string problem;      // why a configured address is not used, for messages
};

// The user's settings file in the user folder:
//   { "update" : { "serviceUrl" : "https://host/api/", "autoCheck" : true } }
inline constexpr const char* kSettingsFileName = "settings.json";

// The settings file's values, then MOUSESORVEK_UPDATE_URL and MOUSESORVEK_UPDATE_CA, which win.
UpdateSettings LoadUpdateSettings(const std::string& userFolder);

// The same from values already read; null environment values are not set.
UpdateSettings ResolveUpdateSettings(const Json::Value& settingsFile, const char* urlFromEnv,
                                     const char* caFromEnv);

// An http or https address with a host and without spaces or control characters, with a '/' added
// when it lacks one; empty when it is not such an address.
std::string NormalizeServiceUrl(const std::string& url);

}  // namespace update
