#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "macro/MacroEdits.h"
#include "macro/MacroStore.h"
#include "ui/Container.h"

namespace ui {
class List;
}

// The macros of one device: the macro list (add, delete, rename, import, export) and, for the selected
// macro, its list of actions. Every structural edit of the action list is saved at once; the window routes
// each notification here and then writes the device's macro memory. The panel itself reacts to no click.
//
// An action row ("macro_action") holds the key's or button's name, whether it is pressed or released (or
// the distance of a move) and an editable delay ("macro_delay"); its user data is the event as JSON text.
class CMacroControlUI : public ui::HorizontalLayout {
  public:
    // Built by the window's builder callback for the element "MacroSetControlUI".
    static constexpr const char* kLayout = "XML\\CustomControlXML\\MacroControl.xml";
    static constexpr const char* kActionMenu = "XML\\Menus\\macro_action_menu.xml";
    static constexpr const char* kRowName = "macro_action";
    static constexpr const char* kDelayEdit = "macro_delay";
    static constexpr int kRowHeight = 30;
    static constexpr uint16_t kDefaultFixedDelay = 50;
    static constexpr int kMaxMoveDistance = 255;

    enum class RowMove { kUp, kDown, kTop, kBottom };
    enum class Direction { kLeft, kRight, kUp, kDown };

    std::string_view GetClass() const override { return "MacroControl"; }

    // The device's data folder; the list is loaded from it.
    void SetMacroFolder(std::string folder);
    const std::string& GetMacroFolder() const { return store_.Folder(); }
    void LoadList();
    std::vector<std::string> MacroNames() const;
    // -1 when no macro is selected.
    int SelectedMacro() const;
    // Selects a macro row (-1: none) and shows its actions.
    void SelectMacro(int index);
    // The selected macro's actions, as its file holds them.
    void LoadMacro();

    // The new macro's name; nothing when the list is full or could not be written.
    std::optional<std::string> AddMacro();
    // The name typed in "macro_edit_macroname" for the selected macro.
    macro::RenameResult RenameMacro(std::string* newName = nullptr);
    // Takes the selected macro out of the list, then removes its file, and selects the first macro. The
    // caller has dealt with the keys that play it. False when the list could not be written (nothing
    // changed then).
    bool RemoveSelectedMacro();
    // A new macro with these events; its name, or nothing when the list is full or a file not written.
    std::optional<std::string> ImportMacro(const std::vector<macro::MacroEvent>& events);
    // The selected macro as a ".mac" file at `path`.
    bool ExportMacro(const std::string& path) const;

    bool ShowsMacro() const { return ShownEntry().has_value(); }
    // The rows into the shown macro's file: each delay brought to 0-65535 and shown as saved; a row
    // without an event is left out. False without a shown macro or when the file was not written.
    bool Save();

    void MoveRow(RowMove move);
    void DeleteRow();
    void DeleteAllRows();
    // Reads the distance from the direction's edit (1-255, written back as read).
    void InsertMove(Direction direction);
    // An action-menu item ("left_down", "back_click", ...); false for an item that inserts nothing.
    bool InsertMenuItem(std::string_view item);
    void SetFixedDelay(uint16_t delay) { fixedDelay_ = delay; }

    // The events the rows stand for, in order (rows without an event left out).
    std::vector<macro::MacroEvent> RowEvents() const;
    int SelectedRow() const;

    // The device's macro memory, bytes; 0 while unknown. The page shows how much of it the list takes.
    void SetCapacity(size_t bytes);
    size_t GetCapacity() const { return capacity_; }
    // What the list takes now, from the files and the rows on screen.
    macro::MacroUsage Usage() const;
    void ShowUsage();

  private:
    template <class T>
    T* Find(std::string_view name) const;
    ui::List* NameList() const;
    ui::List* ActionList() const;
    std::optional<macro::MacroEntry> SelectedEntry() const;
    // The macro whose actions the rows show, with its name as listed now. The selection may already have
    // moved on when a delay edit that loses the focus saves them.
    std::optional<macro::MacroEntry> ShownEntry() const;
    void ShowEvents(const std::vector<macro::MacroEvent>& events, int selected);
    void AddActionRow(const macro::MacroEvent& event, int index);
    void MarkUnreleased();
    void InsertEvents(const std::vector<macro::MacroEvent>& events);
    void EnableActions(bool enable);
    std::string Text(std::string_view id) const;

    macro::MacroStore store_{""};
    std::string shownIdentity_;
    size_t capacity_ = 0;
    uint16_t fixedDelay_ = kDefaultFixedDelay;
};
