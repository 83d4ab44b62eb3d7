#pragma once

#include <optional>
#include <string>
#include <vector>

namespace app {

// One language the user can pick, as "Language.config" in the data folder lists it.
struct LanguageEntry {
    std::string name;       // given to the resource manager as the language
    std::string file;       // the skin's language file
    std::string text;       // shown in the settings window's list
    std::optional<int> id;  // what the settings file remembers
};

inline constexpr const char* kLanguageListFileName = "Language.config";

// The languages in the order offered; a language is addressed by its position. A malformed element keeps
// its place with empty members, so the positions of the others do not move. Empty when the file is
// missing or is not such a list.
std::vector<LanguageEntry> ReadLanguageList(const std::string& path);

// The position of the first entry with that id, or nothing.
std::optional<int> FindLanguageById(const std::vector<LanguageEntry>& languages, int id);

}  // namespace app
