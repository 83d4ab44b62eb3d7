/*
 * Reads and writes single top-level members of a JSON settings file. Every call reads the whole
 * file, and a change rewrites the file whole. WriteMember refuses files it cannot parse as an
 * object, and it skips writes that would change nothing.
 */
#include "app/SettingsFile.h"

#include <fmt/format.h>

#include <filesystem>
#include <system_error>

#include "platform/Diagnostics.h"
#include "platform/Folders.h"
#include "profiles/JsonFile.h"
#include "update/UpdateSettings.h"

namespace app {

SettingsFile SettingsFile::InUserFolder() {
    return SettingsFile(folders::UserFolder() + update::kSettingsFileName);
}

Json::Value SettingsFile::ReadMember(std::string_view name) const {
    const Json::Value root = CJsonFile().ReadJsonFile(path_);
    if (!root.isObject()) {
        return Json::Value();
    }
    // find takes a pointer range, so a name that is not null-terminated is looked up correctly.
    const Json::Value* member = root.find(name.data(), name.data() + name.size());
    return member != nullptr ? *member : Json::Value();
}

bool SettingsFile::WriteMember(std::string_view name, const Json::Value& value) const {
    const CJsonFile json;
    Json::Value root = json.ReadJsonFile(path_);
    // A null root covers a missing file, an empty file and unparsable content; only the first two
    // start over as an empty object.
    if (root.isNull()) {
        std::error_code error;
        const bool missing = !std::filesystem::exists(path_, error) && !error;
        // If checking the file fails, file_size reports a nonzero value, so an unreadable file is
        // also left unchanged.
        if (!missing && std::filesystem::file_size(path_, error) != 0) {
            diag::Write(fmt::format("settings file is not JSON, left unchanged: {}", path_));
            return false;
        }
        root = Json::Value(Json::objectValue);
    } else if (!root.isObject()) {
        diag::Write(fmt::format("settings file is not a JSON object, left unchanged: {}", path_));
        return false;
    }
    // Json::Value equality compares the whole member, so a changed nested value is still written.
    if (const Json::Value* kept = root.find(name.data(), name.data() + name.size()); kept && *kept == value) {
        return true;  // already stored: spare the disk a write and a flush at every start
    }
    root[std::string(name)] = value;
    // The folder runs up to and including the last '/'; a path without one is written with no
    // folder check.
    const size_t slash = path_.rfind('/');
    if (slash != std::string::npos && !folders::EnsureFolder(path_.substr(0, slash + 1))) {
        return false;
    }
    // WriteJsonFile returns 0 on success.
    return json.WriteJsonFile(root, path_) == 0;
}

}  // namespace app
