/*
 * Loads the texts of the remembered language. The settings file holds a language id, and the
 * language list maps that id to an index and a file. The initial language file is loaded first, so
 * the chosen file's texts lie over a complete set.
 */
#include "app/SavedLanguage.h"

#include <json/value.h>

#include "app/LanguageList.h"
#include "platform/Folders.h"
#include "ui/ResourceManager.h"

namespace app {

std::string DefaultLanguageListPath() {
    return folders::DefaultDataFolder() + kLanguageListFileName;
}

int ReadSavedLanguage(const SettingsFile& settings, const std::string& languageListPath) {
    const Json::Value stored = settings.ReadMember(kLanguageSetting);
    // A missing or non-integer member counts as id 0, which then goes through the same lookup.
    const int id = stored.isInt() ? stored.asInt() : 0;
    return FindLanguageById(ReadLanguageList(languageListPath), id).value_or(0);
}

bool LoadSavedLanguageTexts(ui::ResourceManager& resources, const SettingsFile& settings,
                            const std::string& languageListPath, std::string* error) {
    if (!resources.LoadLanguage(kInitialLanguageFile, error)) {
        return false;
    }
    const std::vector<LanguageEntry> languages = ReadLanguageList(languageListPath);
    const auto index = static_cast<size_t>(ReadSavedLanguage(settings, languageListPath));
    // An index past the list, as with an empty or unreadable list, counts as success with only the
    // initial texts loaded.
    return index >= languages.size() || resources.LoadLanguage(languages[index].file, error);
}

}  // namespace app
