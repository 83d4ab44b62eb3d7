#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "device/KeyboardLayout.h"
#include "panels/KeySetCodes.h"
#include "ui/Container.h"

namespace ui {
class Combo;
class Edit;
}  // namespace ui

// The editor of what one key of a device does: a function page per kind of function, chosen in
// "keyset_function_combo" (each entry's user data is its page number). The device hands it the key's
// code and default; the window routes the user's changes and reads the code back. The panel itself
// reacts to no click.
//
// Every step that needs a control does nothing while the layout lacks it.
class CKeySetControlUI : public ui::HorizontalLayout {
  public:
    // Built by the window's builder callback for the element "KeySetControlUI".
    static constexpr const char* kLayout = "XML\\CustomControlXML\\KeySetControl.xml";
    // Takes a pressed key; the list stands in where keys cannot be captured.
    static constexpr const char* kKeyCaptureEdit = "keyset_keyboard_text_edit";
    static constexpr const char* kKeyListCombo = "keyset_keyboard_key_combo";
    static constexpr const char* kUnknownText = "keyset_unknown_text";
    static constexpr int kRowHeight = 30;
    // Gives the name of a code in the current language; an empty name means no table knows it.
    using Namer = std::function<std::string(const KeyCode&)>;
    using Translate = std::function<std::string(std::string_view)>;

    std::string_view GetClass() const override { return "KeySetControl"; }

    void InitKeySetControls();
    // The keyboard (1) is offered no resolution and no gun keys.
    void SetKeySetDeviceKind(int kind);
    void ShowKeySetPanel(bool show);
    bool IsKeySetPanelShown() const;
    // Names every choice of the table pages and the key list; again after a language change. What is
    // chosen stays chosen.
    void SetNames(const Namer& namer, const Translate& translate);

    void SetMacroNames(const std::vector<std::string>& names);
    void AddMacroName(const std::string& name);
    void RemoveMacroName(int index);
    void RenameMacroName(int index, const std::string& name);

    void SetKeyAssignment(const KeyCode& current, const KeyCode& defaultCode);
    void ShowDefaultAssignment();
    void ShowCurrentAssignment();
    void SetCurrentAssignment(const KeyCode& code) { current_ = code; }
    // The code the controls stand for, kept as the current one. Numbers are brought into their range
    // and the edits show what will be sent.
    KeyCode ReadAssignment();
    const KeyCode& CurrentAssignment() const { return current_; }

    void SetModifierOption(int index);
    int GetModifierOption() const;
    void SetKeyText(std::string_view textId);
    // A key of the key code table pressed into the key field: a modifier selects its option (left and
    // right alike), any other key becomes parameter 2 and is named in the field.
    void TakeCapturedKey(size_t keyRow);
    void ShowKeyList(bool show);
    void EnableKeySetButtons(bool enable);
    // Each button only while it has something to do: Save a typed number not yet kept, Cancel a picked
    // key changed since it was picked, Apply keys not yet written to the device.
    void EnableKeySetButtons(bool save, bool cancel, bool apply);
    int FindFunctionEntry(int page) const;
    // The page the function combo's selected entry names; kPageUnknown for none.
    int SelectedPage() const;
    // Shows the repeat-count row only for the counted repeat mode.
    void ShowRepeatCount();

  private:
    template <class T>
    T* Find(std::string_view name) const;
    void ShowAssignment(const KeyCode& code);
    void ShowFields(const keyset::Fields& f, const KeyCode& code);
    keyset::Fields ReadFields();
    void SelectRow(std::string_view combo, int row);
    int Row(std::string_view combo) const;
    void SetNumber(std::string_view edit, int value);
    int ReadNumber(std::string_view edit, const keyset::NumberRange& range);
    void FillCombo(std::string_view combo, const std::vector<std::string>& texts);
    void ShowKeyName(const KeyCode& code);
    std::string_view TableCombo(int page) const;

    KeyCode current_{};
    KeyCode default_{};
    int kind_ = 0;
    size_t macroCount_ = 0;
    Namer namer_;
    Translate translate_;
};
