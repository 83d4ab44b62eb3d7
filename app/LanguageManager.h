#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/LanguageList.h"
#include "app/SavedLanguage.h"
#include "app/SettingsFile.h"

namespace ui {
class PaintManager;
class ResourceManager;
class WindowBase;
}  // namespace ui

namespace app {

// To the main window: the user picked language wParam (an index). From the main window to the settings
// and About windows (wParam 0): a language was applied, show your texts anew.
inline constexpr uint32_t kMsgLanguageChanged = 0x0C11;

// The main window's language: which one was chosen last (the settings file), applying one to the running
// interface (fonts, texts, the open windows that show texts of their own) and remembering it.
class LanguageManager {
  public:
    // mainWindow: the paint manager whose font set a language change rebuilds and which is repainted.
    LanguageManager(ui::PaintManager& mainWindow, ui::ResourceManager& resources,
                    std::string languageListPath, SettingsFile settings);
    // "Language.config" in the shipped data folder.
    static std::string DefaultLanguageListPath() { return app::DefaultLanguageListPath(); }

    bool LoadInitialLanguage();
    // The index of the language remembered in the settings file (app::ReadSavedLanguage).
    int ReadSavedLanguage() const { return app::ReadSavedLanguage(settings_, listPath_); }
    // Applies the language at index and remembers it; each window of openWindows (null ones skipped) is
    // sent kMsgLanguageChanged afterwards. Nothing at all happens, not even a repaint, when index is the
    // current one or negative (false).
    bool ApplyLanguage(int index, std::initializer_list<ui::WindowBase*> openWindows = {});
    // -1 until a language was applied.
    int GetCurrentIndex() const { return current_; }
    // The languages offered, for the settings window's list.
    std::vector<LanguageEntry> GetLanguages() const { return ReadLanguageList(listPath_); }

  private:
    void SaveLanguage(int id);

    ui::PaintManager& mainWindow_;
    ui::ResourceManager& resources_;
    std::string listPath_;
    SettingsFile settings_;
    int current_ = -1;
};

}  // namespace app
