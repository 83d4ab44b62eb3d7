#pragma once

#include <json/value.h>

#include <string>
#include <string_view>

namespace app {

// The user's settings file ("settings.json" in the user folder). Several parts of the program remember
// their choices in it: each owns one top-level member and leaves the others as they are.
class SettingsFile {
  public:
    explicit SettingsFile(std::string path) : path_(std::move(path)) {}
    // The settings file of the user folder.
    static SettingsFile InUserFolder();

    const std::string& Path() const { return path_; }
    // Null when the file or the member is missing, or the file is malformed.
    Json::Value ReadMember(std::string_view name) const;
    // Sets one member and replaces the file whole, creating it (and its folder) when missing. A file that
    // exists but is not a JSON object is left alone and false returned: it may be the user's own edit
    // with a typo, and rewriting it would lose the rest.
    bool WriteMember(std::string_view name, const Json::Value& value) const;

  private:
    std::string path_;
};

}  // namespace app
