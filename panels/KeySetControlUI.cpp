/*
 * Binds the key-set panel's controls, looked up by name on each use, to keyset::Decode and Encode.
 * SetKeyAssignment stores the current and default codes. ShowAssignment decodes a code into
 * Fields, fills that page's controls, and selects the matching function entry and tab.
 * ReadAssignment reads the chosen page's controls back into Fields, encodes them over current_ and
 * redisplays the result. Combo texts come from the Namer and Translate given to SetNames, and
 * macroCount_ follows the macro combo so that decoding and encoding check macro rows against it.
 */
#include "panels/KeySetControlUI.h"

#include <charconv>
#include <memory>
#include <utility>

#include <fmt/format.h>

#include "macro/KeyCodeTable.h"
#include "ui/Button.h"
#include "ui/Edit.h"
#include "ui/List.h"

namespace {

using namespace keyset;

constexpr int kKeyboardKind = 1;
constexpr std::string_view kFunctionCombo = "keyset_function_combo";
constexpr std::string_view kPageSwitch = "function_switch_tablayout";
constexpr std::string_view kLayoutName = "keyset_layout";
constexpr std::string_view kModifierPrefix = "key_ComBox_check_";
constexpr std::string_view kKeyEdit = CKeySetControlUI::kKeyCaptureEdit;
constexpr std::string_view kMacroCombo = "keyset_macro_combo";
constexpr std::string_view kRepeatCombo = "keyset_macro_over_combo";
constexpr std::string_view kRepeatLayout = "keyset_macro_cycle_layout";
constexpr std::string_view kRepeatEdit = "keyset_macro_cycle_edit";
constexpr std::string_view kUnknownId = "keyset_unknown";

// The edits of the swing and wheel pages, which read alike.
struct MotionControls {
    // Direction names a combo; the other three name numeric edits.
    std::string_view direction, count, delay, speed;
};
constexpr MotionControls kSwing{"keyset_mouseswing_combo", "keyset_mouseswing_num_edit",
                                "keyset_mouseswing_delay_edit", "keyset_mouseswing_speed_edit"};
constexpr MotionControls kWheel{"keyset_mousewheel_combo", "keyset_mousewheel_num_edit",
                                "keyset_mousewheel_delay_edit", "keyset_mousewheel_speed_edit"};
constexpr std::string_view kFireInterval = "keyset_mousefire_interval_edit";
constexpr std::string_view kFireCount = "keyset_mousefire_num_edit";

// The keyboard page's key list: the keys of the key code table after its modifiers.
constexpr size_t kFirstKeyRow = keycodes::kModifierRows;
// The key list holds table rows kFirstKeyRow up to kKeyRowEnd, so list row r stands for table row
// r + kFirstKeyRow.
constexpr size_t kKeyRowEnd = keycodes::kScannedKeyRows;

// For example, index 3 gives "key_ComBox_check_3"; the options run from 0 to kModifierOptions - 1.
std::string ModifierName(int index) {
    return std::string(kModifierPrefix) + std::to_string(index);
}

}  // namespace

template <class T>
T* CKeySetControlUI::Find(std::string_view name) const {
    // The result is null both when no control has the name and when the control is not a T, so
    // every caller checks it.
    return dynamic_cast<T*>(FindSubControl(name));
}

void CKeySetControlUI::InitKeySetControls() {
    // Names are looked up when used, so a layout change between builds cannot leave a stale pointer.
    ShowRepeatCount();
}

void CKeySetControlUI::SetKeySetDeviceKind(int kind) {
    kind_ = kind;
    auto* combo = Find<ui::Combo>(kFunctionCombo);
    if (combo == nullptr) {
        return;
    }
    // Entries are found by the page number in their user data; for the keyboard kind the
    // resolution and gun entries are hidden.
    for (int page : {kPageResolution, kPageGun}) {
        if (const int entry = FindFunctionEntry(page); entry >= 0) {
            combo->GetItemAt(entry)->SetVisible(kind != kKeyboardKind);
        }
    }
}

void CKeySetControlUI::ShowKeySetPanel(bool show) {
    if (auto* layout = Find<ui::Control>(kLayoutName)) {
        layout->SetVisible(show);
    }
}

bool CKeySetControlUI::IsKeySetPanelShown() const {
    const auto* layout = Find<ui::Control>(kLayoutName);
    return layout != nullptr && layout->IsVisible();
}

std::string_view CKeySetControlUI::TableCombo(int page) const {
    switch (page) {
        case kPageMouseButton:
            return "keyset_mousekey_combo";
        case kPageSwing:
            return kSwing.direction;
        case kPageWheel:
            return kWheel.direction;
        case kPageResolution:
            return "keyset_mousedpi_combo";
        case kPageMedia:
            return "keyset_media_combo";
        case kPageSystem:
            return "keyset_system_combo";
        case kPageGun:
            return "keyset_gunkey_combo";
        case kPageCombination:
            return "keyset_combokey_combo";
        default:
            return {};
    }
}

void CKeySetControlUI::FillCombo(std::string_view name, const std::vector<std::string>& texts) {
    auto* combo = Find<ui::Combo>(name);
    if (combo == nullptr) {
        return;
    }
    // The selection is taken before any rebuild. Rows are rebuilt only when the count differs;
    // otherwise only the texts change.
    const int selected = combo->GetCurSel();
    if (combo->GetCount() != static_cast<int>(texts.size())) {
        combo->RemoveAll();
        for (size_t i = 0; i < texts.size(); ++i) {
            auto row = std::make_unique<ui::ListLabelElement>();
            row->SetFixedHeight(kRowHeight);
            combo->Add(std::move(row));
        }
    }
    for (size_t i = 0; i < texts.size(); ++i) {
        combo->GetItemAt(static_cast<int>(i))->SetText(texts[i]);
    }
    // A selection that no longer fits the new rows drops to none.
    combo->SelectItem(selected < static_cast<int>(texts.size()) ? selected : kNoRow, false, false);
}

void CKeySetControlUI::SetNames(const Namer& namer, const Translate& translate) {
    namer_ = namer;
    translate_ = translate;
    // The swing and wheel combos get the names of their two direction codes.
    for (int page : {kPageMouseButton, kPageSwing, kPageWheel, kPageResolution, kPageMedia, kPageSystem,
                     kPageGun, kPageCombination}) {
        std::vector<std::string> texts;
        for (const KeyCode& code : PageCodes(page)) {
            texts.push_back(namer(code));
        }
        FillCombo(TableCombo(page), texts);
    }
    std::vector<std::string> keys;
    const auto table = keycodes::KeyCodeTable();
    for (size_t i = kFirstKeyRow; i < kKeyRowEnd; ++i) {
        keys.push_back(translate(table[i].textId));
    }
    FillCombo(kKeyListCombo, keys);
}

void CKeySetControlUI::SetMacroNames(const std::vector<std::string>& names) {
    macroCount_ = names.size();
    FillCombo(kMacroCombo, names);
    if (auto* combo = Find<ui::Combo>(kMacroCombo)) {
        // After the whole list is replaced, no macro is selected.
        combo->SelectItem(kNoRow, false, false);
    }
}

void CKeySetControlUI::AddMacroName(const std::string& name) {
    std::vector<std::string> names;
    if (auto* combo = Find<ui::Combo>(kMacroCombo)) {
        for (int i = 0; i < combo->GetCount(); ++i) {
            names.push_back(combo->GetItemAt(i)->GetText());
        }
    }
    // The new name is appended to the texts already shown. Because the count then differs,
    // FillCombo rebuilds the rows and keeps the earlier selection.
    names.push_back(name);
    macroCount_ = names.size();
    FillCombo(kMacroCombo, names);
}

void CKeySetControlUI::RemoveMacroName(int index) {
    auto* combo = Find<ui::Combo>(kMacroCombo);
    if (combo != nullptr && index >= 0 && index < combo->GetCount()) {
        // The selection is cleared before removal so that it never points at a row whose index
        // shifts.
        combo->SelectItem(kNoRow, false, false);
        combo->Remove(combo->GetItemAt(index));
        macroCount_ = static_cast<size_t>(combo->GetCount());
    }
}

void CKeySetControlUI::RenameMacroName(int index, const std::string& name) {
    auto* combo = Find<ui::Combo>(kMacroCombo);
    if (combo != nullptr && index >= 0 && index < combo->GetCount()) {
        combo->GetItemAt(index)->SetText(name);
    }
}

void CKeySetControlUI::SetKeyAssignment(const KeyCode& current, const KeyCode& defaultCode) {
    // ShowDefaultAssignment and ShowCurrentAssignment below only redisplay; current_ changes here,
    // in ReadAssignment and in captured-key handling.
    current_ = current;
    default_ = defaultCode;
    ShowAssignment(current_);
}

void CKeySetControlUI::ShowDefaultAssignment() {
    ShowAssignment(default_);
}

void CKeySetControlUI::ShowCurrentAssignment() {
    ShowAssignment(current_);
}

void CKeySetControlUI::SelectRow(std::string_view name, int row) {
    if (auto* combo = Find<ui::Combo>(name)) {
        // A row at or past the count selects none, and kNoRow passes through as none.
        combo->SelectItem(row < combo->GetCount() ? row : kNoRow, false, false);
    }
}

int CKeySetControlUI::Row(std::string_view name) const {
    const auto* combo = Find<ui::Combo>(name);
    return combo != nullptr ? combo->GetCurSel() : kNoRow;
}

void CKeySetControlUI::SetNumber(std::string_view name, int value) {
    if (auto* edit = Find<ui::Edit>(name)) {
        edit->SetText(std::to_string(value));
    }
}

// A missing edit gives the range's low value. Text that is empty or does not start with a number
// also gives low, and a number too big for int gives high; the result is then clamped. With the
// byte range, "300" gives 255, "abc" gives 0 and "12x" gives 12; "-5" in the count range gives 1.
int CKeySetControlUI::ReadNumber(std::string_view name, const NumberRange& range) {
    auto* edit = Find<ui::Edit>(name);
    if (edit == nullptr) {
        return range.low;
    }
    const std::string text = edit->GetText();
    int value = range.low;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    (void)end;
    if (error == std::errc::result_out_of_range) {
        value = range.high;
    } else if (error != std::errc()) {
        value = range.low;
    }
    value = range.Limit(value);
    edit->SetText(std::to_string(value));  // what will be sent
    return value;
}

void CKeySetControlUI::ShowKeyName(const KeyCode& code) {
    auto* edit = Find<ui::Edit>(kKeyEdit);
    if (edit == nullptr) {
        return;
    }
    // An empty name, or no namer, shows the translated unknown text; with no translator set, the
    // edit stays empty.
    const std::string name = namer_ ? namer_(code) : std::string();
    edit->SetText(name.empty() && translate_ ? translate_(kUnknownId) : name);
}

void CKeySetControlUI::ShowFields(const Fields& f, const KeyCode& code) {
    if (const std::string_view combo = TableCombo(f.page); !combo.empty()) {
        // The swing and wheel combos select by direction, and the other table combos select by
        // row.
        SelectRow(combo, f.page == kPageSwing || f.page == kPageWheel ? f.direction : f.row);
    }
    switch (f.page) {
        case kPageSwing:
        case kPageWheel: {
            const MotionControls& c = f.page == kPageSwing ? kSwing : kWheel;
            SetNumber(c.delay, f.delay);
            SetNumber(c.speed, f.speed);
            SetNumber(c.count, f.count);
            break;
        }
        case kPageFire:
            SetNumber(kFireInterval, f.interval);
            SetNumber(kFireCount, f.count);
            break;
        case kPageKeyboard:
            SetModifierOption(f.modifier);
            // The table row is turned back into a list row, and kNoRow stays none.
            SelectRow(kKeyListCombo, f.keyRow >= 0 ? f.keyRow - static_cast<int>(kFirstKeyRow) : kNoRow);
            // The name is asked for with p1 zeroed, so the shown key name leaves the modifier out.
            ShowKeyName({code.type, 0, code.p2});
            break;
        case kPageMacro:
            SelectRow(kMacroCombo, f.row);
            SelectRow(kRepeatCombo, f.repeatMode);
            if (f.repeatMode == kRepeatCountMode) {
                SetNumber(kRepeatEdit, f.repeatCount);
            }
            ShowRepeatCount();
            break;
        case kPageUnknown:
            if (auto* label = Find<ui::Control>(kUnknownText)) {
                // The raw bytes follow the unknown text in hex; for example, {0xA0, 0x01, 0x00}
                // shows "(a0 01 00)".
                const std::string unknown = translate_ ? translate_(kUnknownId) : std::string(kUnknownId);
                label->SetText(
                    fmt::format("{} ({:02x} {:02x} {:02x})", unknown, code.type, code.p1, code.p2));
            }
            break;
        default:
            break;
    }
}

void CKeySetControlUI::ShowAssignment(const KeyCode& code) {
    // A page with no function entry gives kNoRow, which leaves the function combo with nothing
    // selected.
    const Fields f = Decode(code, default_, macroCount_);
    ShowFields(f, code);
    auto* combo = Find<ui::Combo>(kFunctionCombo);
    if (combo != nullptr) {
        combo->SelectItem(FindFunctionEntry(f.page), false, false);
    }
    if (auto* pages = Find<ui::TabLayout>(kPageSwitch)) {
        // The tab index is the page number, so the tab layout's order must follow the Page enum.
        pages->SelectItem(f.page);
    }
}

int CKeySetControlUI::SelectedPage() const {
    const auto* combo = Find<ui::Combo>(kFunctionCombo);
    const int entry = combo != nullptr ? combo->GetCurSel() : kNoRow;
    if (entry < 0) {
        return kPageUnknown;
    }
    int page = kPageUnknown;
    // The entry's user data holds the page as decimal text; text that does not parse leaves
    // kPageUnknown.
    const std::string& data = combo->GetItemAt(entry)->GetUserData();
    std::from_chars(data.data(), data.data() + data.size(), page);
    return page;
}

Fields CKeySetControlUI::ReadFields() {
    Fields f;
    f.page = SelectedPage();
    if (const std::string_view combo = TableCombo(f.page); !combo.empty()) {
        f.row = Row(combo);
        // Every table page gets a direction from row 1, but only the swing and wheel pages use it.
        f.direction = f.row == 1 ? 1 : 0;
    }
    switch (f.page) {
        case kPageSwing:
        case kPageWheel: {
            const MotionControls& c = f.page == kPageSwing ? kSwing : kWheel;
            f.delay = ReadNumber(c.delay, kNibbleRange);
            f.speed = ReadNumber(c.speed, kNibbleRange);
            f.count = ReadNumber(c.count, kCountRange);
            break;
        }
        case kPageFire:
            f.interval = ReadNumber(kFireInterval, kByteRange);
            f.count = ReadNumber(kFireCount, kByteRange);
            break;
        case kPageKeyboard:
            f.modifier = GetModifierOption();
            if (const int row = Row(kKeyListCombo); row >= 0) {
                f.keyRow = row + static_cast<int>(kFirstKeyRow);
            }
            break;
        case kPageMacro:
            f.row = Row(kMacroCombo);
            // The repeat combo's row is the repeat mode itself; row 4 means count mode.
            f.repeatMode = Row(kRepeatCombo);
            if (f.repeatMode == kRepeatCountMode) {
                f.repeatCount = ReadNumber(kRepeatEdit, kRepeatRange);
            }
            break;
        default:
            break;
    }
    return f;
}

KeyCode CKeySetControlUI::ReadAssignment() {
    const Fields f = ReadFields();
    // Encode keeps the parts of current_ that the fields leave open, so an unchosen row keeps the
    // old code.
    current_ = Encode(f, current_, default_, macroCount_);
    // The page follows the code: a new page shows its controls filled from what was read.
    ShowFields(Decode(current_, default_, macroCount_), current_);
    if (auto* pages = Find<ui::TabLayout>(kPageSwitch)) {
        // The tab keeps the page that was chosen, while the fields above come from the code that
        // was produced.
        pages->SelectItem(f.page);
    }
    return current_;
}

void CKeySetControlUI::SetModifierOption(int index) {
    // At most one option ends up checked; kNoRow unchecks them all.
    for (int i = 0; i < static_cast<int>(kModifierOptions); ++i) {
        if (auto* option = Find<ui::Option>(ModifierName(i))) {
            option->Selected(i == index, false);
        }
    }
}

int CKeySetControlUI::GetModifierOption() const {
    for (int i = 0; i < static_cast<int>(kModifierOptions); ++i) {
        if (const auto* option = Find<ui::Option>(ModifierName(i));
            option != nullptr && option->IsSelected()) {
            // The first checked option wins; with none checked the result is kNoRow, which Encode
            // treats as no modifier change only when p1 also reads as kNoRow.
            return i;
        }
    }
    return kNoRow;
}

void CKeySetControlUI::SetKeyText(std::string_view textId) {
    if (auto* edit = Find<ui::Edit>(kKeyEdit)) {
        edit->SetText(translate_ ? translate_(textId) : std::string(textId));
    }
}

void CKeySetControlUI::TakeCapturedKey(size_t keyRow) {
    const auto table = keycodes::KeyCodeTable();
    // Rows past the key list are ignored.
    if (keyRow >= kKeyRowEnd) {
        return;
    }
    if (keyRow < kFirstKeyRow) {
        // A modifier row only checks its option, using the same left/right folding as
        // ModifierOption, and leaves the key alone.
        SetModifierOption(static_cast<int>(keyRow % 4) + 1);
        return;
    }
    const auto& key = table[keyRow];
    // p1 is kept only when the current code has the same kind as the captured key, so switching
    // from another type drops its stale parameter.
    SetCurrentAssignment({key.kind, current_.type == key.kind ? current_.p1 : uint8_t{0}, key.code2});
    SelectRow(kKeyListCombo, static_cast<int>(keyRow - kFirstKeyRow));
    SetKeyText(key.textId);
}

void CKeySetControlUI::ShowKeyList(bool show) {
    if (auto* list = Find<ui::Control>(kKeyListCombo)) {
        list->SetVisible(show);
    }
}

void CKeySetControlUI::EnableKeySetButtons(bool enable) {
    // One flag drives all three buttons.
    EnableKeySetButtons(enable, enable, enable);
}

void CKeySetControlUI::EnableKeySetButtons(bool save, bool cancel, bool apply) {
    const std::pair<std::string_view, bool> buttons[] = {
        {"key_butt_keysave", save}, {"key_butt_keycancel", cancel}, {"key_butt_prosave", apply}};
    for (const auto& [name, enable] : buttons) {
        if (auto* button = Find<ui::Control>(name)) {
            button->SetEnabled(enable);
        }
    }
}

int CKeySetControlUI::FindFunctionEntry(int page) const {
    const auto* combo = Find<ui::Combo>(kFunctionCombo);
    if (combo == nullptr) {
        return kNoRow;
    }
    // Entries are compared as decimal text, so page 10 matches user data "10".
    const std::string data = std::to_string(page);
    for (int i = 0; i < combo->GetCount(); ++i) {
        if (combo->GetItemAt(i)->GetUserData() == data) {
            return i;
        }
    }
    return kNoRow;
}

void CKeySetControlUI::ShowRepeatCount() {
    if (auto* layout = Find<ui::Control>(kRepeatLayout)) {
        // The repeat edit's layout is visible only while the repeat combo shows count mode.
        layout->SetVisible(Row(kRepeatCombo) == kRepeatCountMode);
    }
}
