/*
 * Applies a language to the running interface in a fixed sequence: fonts are reinstalled when the
 * index pair calls for it, the list file is read again, the entry's name and file go to the
 * resource manager, texts are reloaded, the id is saved, the main window is repainted and the
 * given windows are notified. Because the list is read on each call, edits to the file count at
 * the next change.
 */
#include "app/LanguageManager.h"

#include <fmt/format.h>

#include "app/FontTable.h"
#include "platform/Diagnostics.h"
#include "ui/Control.h"
#include "ui/PaintManager.h"
#include "ui/ResourceManager.h"
#include "ui/WindowBase.h"

namespace app {

LanguageManager::LanguageManager(ui::PaintManager& mainWindow, ui::ResourceManager& resources,
                                 std::string languageListPath, SettingsFile settings)
    : mainWindow_(mainWindow),
      resources_(resources),
      listPath_(std::move(languageListPath)),
      settings_(std::move(settings)) {}

bool LanguageManager::LoadInitialLanguage() {
    std::string error;
    if (!resources_.LoadLanguage(kInitialLanguageFile, &error)) {
        diag::Write(error);
        return false;
    }
    return true;
}

bool LanguageManager::ApplyLanguage(int index, std::initializer_list<ui::WindowBase*> openWindows) {
    if (index == current_ || index < 0) {
        return false;
    }
    // Must run before current_ changes, since the check compares the old index with the new one;
    // the first call, with -1, always reinstalls.
    if (LanguageChangeRebuildsFonts(current_, index)) {
        InstallFontTable(mainWindow_);
    }
    current_ = index;

    const std::vector<LanguageEntry> languages = ReadLanguageList(listPath_);
    const LanguageEntry* entry =
        static_cast<size_t>(index) < languages.size() ? &languages[static_cast<size_t>(index)] : nullptr;
    if (entry != nullptr) {
        resources_.SetLanguage(entry->name);
        std::string error;
        if (!resources_.LoadLanguage(entry->file, &error)) {
            diag::Write(error);
        }
    }
    resources_.ReloadTexts();
    // A list without this index names no language: nothing is remembered rather than an id of 0.
    if (entry != nullptr && entry->id) {
        SaveLanguage(*entry->id);
    }

    if (ui::Control* root = mainWindow_.GetRoot()) {
        root->Invalidate();
    }
    for (ui::WindowBase* window : openWindows) {
        if (window != nullptr && !window->IsDestroyed()) {
            window->SendMessage(kMsgLanguageChanged, 0, 0);
        }
    }
    mainWindow_.NeedUpdate();
    return true;
}

// WriteMember's result decides only whether a line is logged; a failed write is not reported to
// the caller.
void LanguageManager::SaveLanguage(int id) {
    if (settings_.WriteMember(kLanguageSetting, Json::Value(id))) {
        diag::Write("写成功！");
    }
}

}  // namespace app
