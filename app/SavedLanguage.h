#pragma once

#include <string>

#include "app/SettingsFile.h"

namespace ui {
class ResourceManager;
}

namespace app {

// Loaded before the saved language is applied, so the window has texts from the start.
inline constexpr const char* kInitialLanguageFile = "lan_cn.xml";
// The settings file member holding the chosen language's id.
inline constexpr const char* kLanguageSetting = "language";

// "Language.config" in the shipped data folder.
std::string DefaultLanguageListPath();

// The index of the language remembered in the settings file; 0 (the first listed) when nothing is
// remembered, the id is not listed, or the list cannot be read.
int ReadSavedLanguage(const SettingsFile& settings, const std::string& languageListPath);

// Loads the texts the main window shows, in the order it loads them: the initial language's, then the
// remembered language's over them. A file that cannot be read leaves the texts before it; false then.
bool LoadSavedLanguageTexts(ui::ResourceManager& resources, const SettingsFile& settings,
                            const std::string& languageListPath, std::string* error = nullptr);

}  // namespace app
