/*
 * Works out the update service address, whether to check at start and an extra CA file, in layers:
 * the built-in address, then the settings file's "update" object, then the environment, each later
 * address replacing the earlier one. Every address goes through NormalizeServiceUrl, and a
 * rejected one leaves serviceUrl empty with a message in problem.
 */
#include "update/UpdateSettings.h"

#include <cstdlib>

#include "base/CaseBlind.h"
#include "profiles/JsonFile.h"

#ifndef MOUSESORVEK_DEFAULT_UPDATE_URL
#define MOUSESORVEK_DEFAULT_UPDATE_URL ""
#endif

namespace update {
namespace {

// Replaces both address and problem, so a bad environment address empties a good one from the
// file; an empty url clears problem silently.
void UseServiceUrl(UpdateSettings& settings, const std::string& url, const char* source) {
    settings.serviceUrl = NormalizeServiceUrl(url);
    settings.problem.clear();
    if (settings.serviceUrl.empty() && !url.empty()) {
        settings.problem = std::string(source) + " is not an http or https address: " + url;
    }
}

}  // namespace

std::string NormalizeServiceUrl(const std::string& url) {
    size_t hostStart = 0;
    if (base::StartsWithNoCase(url, "https://")) {
        hostStart = 8;
    } else if (base::StartsWithNoCase(url, "http://")) {
        hostStart = 7;
    } else {
        return {};
    }
    if (hostStart >= url.size() || url[hostStart] == '/') {
        return {};
    }
    // Bytes 0x80 and above pass, so non-ASCII hosts are kept.
    for (unsigned char c : url) {
        if (c <= 0x20 || c == 0x7F) {
            return {};
        }
    }
    return url.back() == '/' ? url : url + "/";
}

UpdateSettings ResolveUpdateSettings(const Json::Value& settingsFile, const char* urlFromEnv,
                                     const char* caFromEnv) {
    UpdateSettings settings;
    UseServiceUrl(settings, MOUSESORVEK_DEFAULT_UPDATE_URL, "the built-in update service address");
    // When the file is not an object, only the default and the environment apply.
    const Json::Value& update =
        settingsFile.isObject() ? settingsFile["update"] : Json::Value::nullSingleton();
    if (update.isObject()) {
        if (update["serviceUrl"].isString()) {
            UseServiceUrl(settings, update["serviceUrl"].asString(), "the settings' update service address");
        }
        // A non-bool value is ignored and autoCheck stays true.
        if (update["autoCheck"].isBool()) {
            settings.autoCheck = update["autoCheck"].asBool();
        }
    }
    if (urlFromEnv != nullptr) {
        UseServiceUrl(settings, urlFromEnv, "MOUSESORVEK_UPDATE_URL");
    }
    if (caFromEnv != nullptr) {
        settings.extraCaFile = caFromEnv;
    }
    return settings;
}

UpdateSettings LoadUpdateSettings(const std::string& userFolder) {
    const Json::Value file = CJsonFile().ReadJsonFile(userFolder + kSettingsFileName);
    return ResolveUpdateSettings(file, std::getenv("MOUSESORVEK_UPDATE_URL"),
                                 std::getenv("MOUSESORVEK_UPDATE_CA"));
}

}  // namespace update
