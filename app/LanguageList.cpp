/*
 * Reads the language list as JSON, turning each element of its "Language" array into a
 * LanguageEntry, and finds an entry's position from a saved id.
 */
#include "app/LanguageList.h"

#include <json/value.h>

#include "profiles/JsonFile.h"

namespace app {
namespace {

// An absent or non-string member gives an empty string instead of a converted value.
std::string StringMember(const Json::Value& element, const char* name) {
    const Json::Value& value = element[name];
    return value.isString() ? value.asString() : std::string();
}

}  // namespace

std::vector<LanguageEntry> ReadLanguageList(const std::string& path) {
    const Json::Value root = CJsonFile().ReadJsonFile(path);
    if (!root.isObject() || !root["Language"].isArray()) {
        return {};
    }
    std::vector<LanguageEntry> languages;
    for (const Json::Value& element : root["Language"]) {
        LanguageEntry entry;
        if (element.isObject()) {
            entry.name = StringMember(element, "Language_name");
            entry.file = StringMember(element, "Language_file");
            entry.text = StringMember(element, "Language_text");
            // Only an integer id is kept: an id written as "3" leaves the entry without one, and
            // FindLanguageById then never returns its position.
            if (element["Language_ID"].isInt()) {
                entry.id = element["Language_ID"].asInt();
            }
        }
        languages.push_back(std::move(entry));
    }
    return languages;
}

std::optional<int> FindLanguageById(const std::vector<LanguageEntry>& languages, int id) {
    for (size_t i = 0; i < languages.size(); ++i) {
        if (languages[i].id == id) {
            return static_cast<int>(i);
        }
    }
    return std::nullopt;
}

}  // namespace app
