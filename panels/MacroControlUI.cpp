/*
 * Implements the macro panel: a name list whose rows keep each macro's identity as user data, and
 * an action list whose rows keep each event as JSON text, both kept in step with a MacroStore.
 * Edits of the actions read the events back from the rows with RowEvents, change that vector and
 * rebuild the whole action list through ShowEvents, which reselects a row and re-marks presses
 * without a release. shownIdentity_, set by LoadMacro, names the macro the rows belong to, so
 * Save, ExportMacro and Usage act on it even after the selection has moved. The capacity text is
 * recomputed from the store's files and the rows on screen after list loads, selections and saves.
 */
#include "panels/MacroControlUI.h"

#include <fmt/format.h>
#include <json/reader.h>
#include <json/writer.h>

#include <algorithm>
#include <charconv>
#include <memory>

#include "macro/KeyCodeTable.h"
#include "macro/MacroImage.h"
#include "profiles/JsonFile.h"
#include "ui/Edit.h"
#include "ui/Label.h"
#include "ui/List.h"
#include "ui/PaintManager.h"
#include "ui/ResourceManager.h"

namespace {

using macro::MacroEvent;

// Names of controls inside the panel's layout, found through FindSubControl.
constexpr std::string_view kNameList = "macro_name_list";
constexpr std::string_view kActionList = "macro_action_list";
constexpr std::string_view kActionLayout = "macro_action_layout";
constexpr std::string_view kRenameEdit = "macro_edit_macroname";
constexpr std::string_view kCapacityText = "macro_capacity_text";
constexpr std::string_view kUnreleasedHint = "macro_unreleased_hint";
// Indexed by Direction's value (kLeft 0, kRight 1, kUp 2, kDown 3), so this order must follow the
// enum.
constexpr std::string_view kMoveEdits[] = {"mouse_x_left_edit", "mouse_x_right_edit", "mouse_y_up_edit",
                                           "mouse_y_down_edit"};

constexpr const char* kKeyboardStyle = "macro_label_keyboard_style";
constexpr const char* kMouseStyle = "macro_label_mouse_style";
constexpr const char* kDownStyle = "macro_label_down_style";
constexpr const char* kUpStyle = "macro_label_up_style";
constexpr const char* kTextStyle = "macro_label_text_style";
constexpr const char* kUnreleasedStyle = "macro_label_unreleased_style";

struct MenuButton {
    std::string_view name;  // the item names are this followed by "_down", "_up" or "_click"
    int bit;
};
// Each item prefix maps to the bit stored in MacroEvent::button; "back_click" gives 0x08.
constexpr MenuButton kMenuButtons[] = {
    {"left", 0x01}, {"right", 0x02}, {"middle", 0x04}, {"back", 0x08}, {"forward", 0x10},
};

// The form kept as a row's user data; ParseEvent reads it back.
std::string EventText(const MacroEvent& event) {
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "   ";
    return Json::writeString(writer, macro::EventToJson(event, macro::DelayForm::kText));
}

// Empty text, text that is not JSON, or JSON that is not an object give nothing; an object is left
// to EventFromJson.
std::optional<MacroEvent> ParseEvent(const std::string& text) {
    if (text.empty()) {
        return std::nullopt;
    }
    Json::CharReaderBuilder builder;
    Json::Value value;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    if (!reader->parse(text.data(), text.data() + text.size(), &value, &errors) || !value.isObject()) {
        return std::nullopt;
    }
    return macro::EventFromJson(value);
}

// The text id naming an event's key, button or move; empty when no table row names it.
std::string_view EventTextId(const MacroEvent& event) {
    // Keys and modifiers are found by type and code alone; any other event in the mouse table,
    // where press or release also picks the row.
    if (event.type == keycodes::kEventKey || event.type == keycodes::kEventModifier) {
        const auto row = keycodes::FindKeyByMacroEvent(event.type, event.button);
        return row ? keycodes::KeyCodeTable()[*row].textId : std::string_view();
    }
    const auto row = keycodes::FindMouseByMacroEvent(event.type, event.button, event.down);
    return row ? keycodes::MouseEventTable()[*row].textId : std::string_view();
}

bool IsMove(const MacroEvent& event) {
    return event.type == keycodes::kEventMoveX || event.type == keycodes::kEventMoveY;
}

void ApplyStyle(ui::Control& control, const char* style) {
    control.SetAttribute("style", style);
}

}  // namespace

// Null both when no control has the name and when it has another type.
template <class T>
T* CMacroControlUI::Find(std::string_view name) const {
    return dynamic_cast<T*>(FindSubControl(name));
}

ui::List* CMacroControlUI::NameList() const {
    return Find<ui::List>(kNameList);
}

ui::List* CMacroControlUI::ActionList() const {
    return Find<ui::List>(kActionList);
}

// Falls back to the id itself when there is no manager, no resources or no text for it; a missing
// "macro_capacity_over" makes the id the format string.
std::string CMacroControlUI::Text(std::string_view id) const {
    ui::ResourceManager* resources = GetManager() != nullptr ? GetManager()->GetResources() : nullptr;
    return resources != nullptr ? resources->GetText(id).value_or(std::string(id)) : std::string(id);
}

// ---- the macro list

void CMacroControlUI::SetMacroFolder(std::string folder) {
    // A new store replaces the old folder's one, and the list is reloaded from it at once.
    store_ = macro::MacroStore(std::move(folder));
    LoadList();
}

void CMacroControlUI::LoadList() {
    ui::List* list = NameList();
    if (list == nullptr) {
        return;
    }
    list->RemoveAll();
    // Rows keep the name as text and the identity as user data; SelectedEntry and ShownEntry read
    // both back.
    for (const macro::MacroEntry& entry : store_.ReadList()) {
        auto row = std::make_unique<ui::ListLabelElement>();
        row->SetAttribute("height", std::to_string(kRowHeight));
        row->SetText(entry.name);
        row->SetUserData(entry.identity);
        list->Add(std::move(row));
    }
    // After a reload nothing is selected and the actions are cleared and disabled, so no row of an
    // earlier macro stays on screen.
    list->SelectItem(-1, false, false);
    if (ui::List* actions = ActionList()) {
        actions->RemoveAll();
    }
    EnableActions(false);
    ShowUsage();
}

std::vector<std::string> CMacroControlUI::MacroNames() const {
    std::vector<std::string> names;
    if (ui::List* list = NameList()) {
        for (int i = 0; i < list->GetCount(); ++i) {
            names.push_back(list->GetItemAt(i)->GetText());
        }
    }
    return names;
}

int CMacroControlUI::SelectedMacro() const {
    ui::List* list = NameList();
    return list != nullptr ? list->GetCurSel() : -1;
}

std::optional<macro::MacroEntry> CMacroControlUI::SelectedEntry() const {
    ui::List* list = NameList();
    const int index = SelectedMacro();
    if (list == nullptr || index < 0) {
        return std::nullopt;
    }
    const ui::Control* row = list->GetItemAt(index);
    // A row without an identity counts as no selection.
    if (row == nullptr || row->GetUserData().empty()) {
        return std::nullopt;
    }
    return macro::MacroEntry{row->GetText(), row->GetUserData()};
}

std::optional<macro::MacroEntry> CMacroControlUI::ShownEntry() const {
    ui::List* list = NameList();
    if (list == nullptr || shownIdentity_.empty()) {
        return std::nullopt;
    }
    // Searched by identity rather than index, so it survives removal and reordering of rows and
    // gives the name as renamed.
    for (int i = 0; i < list->GetCount(); ++i) {
        const ui::Control* row = list->GetItemAt(i);
        if (row->GetUserData() == shownIdentity_) {
            return macro::MacroEntry{row->GetText(), shownIdentity_};
        }
    }
    return std::nullopt;
}

void CMacroControlUI::SelectMacro(int index) {
    if (ui::List* list = NameList()) {
        list->SelectItem(index, false, false);
    }
    LoadMacro();
}

void CMacroControlUI::LoadMacro() {
    const auto entry = SelectedEntry();
    // Set before the rows are rebuilt, so the MarkUnreleased and ShowUsage calls below already
    // measure the new macro.
    shownIdentity_ = entry ? entry->identity : std::string();
    if (!entry) {
        ShowEvents({}, -1);
        EnableActions(false);
        ShowUsage();
        return;
    }
    EnableActions(true);
    ShowEvents(store_.ReadEvents(entry->identity), -1);
    ShowUsage();
}

void CMacroControlUI::EnableActions(bool enable) {
    if (ui::Control* layout = FindSubControl(kActionLayout)) {
        layout->SetEnabled(enable);
    }
}

std::optional<std::string> CMacroControlUI::AddMacro() {
    ui::List* list = NameList();
    if (list == nullptr) {
        return std::nullopt;
    }
    // The store is written first; the row is added only after that succeeded, so a failure leaves
    // the list as it was.
    const auto added = store_.Add();
    if (!added) {
        return std::nullopt;
    }
    auto row = std::make_unique<ui::ListLabelElement>();
    row->SetAttribute("height", std::to_string(kRowHeight));
    row->SetText(added->name);
    row->SetUserData(added->identity);
    list->Add(std::move(row));
    // Selecting the new row loads its events from the file and enables the action controls.
    SelectMacro(list->GetCount() - 1);
    if (ui::Control* row = list->GetItemAt(list->GetCount() - 1)) {
        list->EnsureVisible(row);
    }
    return added->name;
}

macro::RenameResult CMacroControlUI::RenameMacro(std::string* newName) {
    auto* edit = Find<ui::Edit>(kRenameEdit);
    const int index = SelectedMacro();
    if (edit == nullptr || index < 0) {
        return macro::RenameResult::kNoEntry;
    }
    const std::string name = edit->GetText();
    // The store's list and the rows are built in the same order (LoadList reads ReadList, AddMacro
    // appends), so the row index serves as the store index.
    const macro::RenameResult result = store_.Rename(static_cast<size_t>(index), name);
    if (result == macro::RenameResult::kRenamed) {
        // Only a successful rename changes the row and clears the edit; any other result leaves
        // the typed name for the user to correct.
        NameList()->GetItemAt(index)->SetText(name);
        edit->SetText("");
        if (newName != nullptr) {
            *newName = name;
        }
    }
    return result;
}

bool CMacroControlUI::RemoveSelectedMacro() {
    ui::List* list = NameList();
    const int index = SelectedMacro();
    // Read before anything is removed, since afterwards the same index names another macro.
    const auto entry = SelectedEntry();
    if (list == nullptr || index < 0) {
        return false;
    }
    // The list goes first: should the program stop between the two, a file no list names is left over,
    // never a list entry without its file.
    if (!store_.Remove(static_cast<size_t>(index))) {
        return false;
    }
    if (entry) {
        store_.DeleteMacroFile(entry->identity);
    }
    list->Remove(list->GetItemAt(index));
    // The first remaining macro is selected, or none when the list is now empty.
    SelectMacro(list->GetCount() > 0 ? 0 : -1);
    return true;
}

std::optional<std::string> CMacroControlUI::ImportMacro(const std::vector<MacroEvent>& events) {
    // AddMacro selects the new row, so SelectedEntry below is the new macro.
    const auto name = AddMacro();
    const auto entry = SelectedEntry();
    if (!name || !entry) {
        return std::nullopt;
    }
    if (!store_.WriteMacro(*entry, events)) {
        // An empty macro would be left: take it out again, so a failed import changes nothing.
        RemoveSelectedMacro();
        return std::nullopt;
    }
    // Reloaded from the file so the rows show what was written.
    LoadMacro();
    return name;
}

bool CMacroControlUI::ExportMacro(const std::string& path) const {
    const auto entry = ShownEntry();
    if (!entry) {
        return false;
    }
    // What is on screen is what the file holds: every edit is saved at once.
    Json::Value root(Json::objectValue);
    root["MacroName"] = entry->name;
    root["Guid"] = entry->identity;
    // The rows are read back, with each delay taken from its edit.
    root["Events"] = macro::EventsToJson(RowEvents(), macro::DelayForm::kText);
    root["Version"] = macro::kMacroFileVersion;
    // WriteJsonFile returning 0 counts as written.
    return CJsonFile().WriteJsonFile(root, path) == 0;
}

// ---- the action list

void CMacroControlUI::AddActionRow(const MacroEvent& event, int index) {
    // Callers check that the list exists, as ShowEvents does.
    ui::List* list = ActionList();
    auto owned = std::make_unique<ui::ListContainerElement>();
    ui::ListContainerElement* row = owned.get();
    row->SetName(kRowName);
    row->SetAttribute("height", std::to_string(kRowHeight));
    row->SetAttribute("childvalign", "vcenter");
    row->SetUserData(EventText(event));
    // The row joins the list before its children are added.
    list->AddAt(std::move(owned), index);

    // Children in order: name label at 0, action label at 1, delay edit at 2; MarkUnreleased
    // relies on the action label being at index 1.
    auto* name = static_cast<ui::Label*>(row->Add(std::make_unique<ui::Label>()));
    ApplyStyle(*name, event.type == keycodes::kEventKey || event.type == keycodes::kEventModifier
                          ? kKeyboardStyle
                          : kMouseStyle);
    // The id is shown as resource text so it is translated; without an id the label stays empty.
    if (const std::string_view id = EventTextId(event); !id.empty()) {
        name->SetResourceText(true);
        name->SetText(std::string(id));
    }
    auto* action = static_cast<ui::Label*>(row->Add(std::make_unique<ui::Label>()));
    if (IsMove(event)) {
        ApplyStyle(*action, kTextStyle);
        // For a move the action shows the distance kept in button, e.g. "10".
        action->SetText(std::to_string(event.button));
    } else if (event.type == 2 || event.type == 3) {
        ApplyStyle(*action, kTextStyle);
    } else {
        ApplyStyle(*action, event.down ? kDownStyle : kUpStyle);
    }
    auto* delay = static_cast<ui::Edit*>(row->Add(std::make_unique<ui::Edit>()));
    delay->SetName(kDelayEdit);
    ApplyStyle(*delay, kTextStyle);
    delay->SetAttribute("bkcolor", "#444444");
    delay->SetAttribute("height", "25");
    // At most six digits; Save brings larger values down through ParseDelayText.
    delay->SetMaxChar(6);
    delay->SetDigitsOnly(true);
    delay->SetText(std::to_string(event.delay));
}

void CMacroControlUI::ShowEvents(const std::vector<MacroEvent>& events, int selected) {
    ui::List* list = ActionList();
    if (list == nullptr) {
        return;
    }
    // The selection is cleared before the rows it points at are removed.
    list->SelectItem(-1, false, false);
    list->RemoveAll();
    for (const MacroEvent& event : events) {
        // Appending at the current count keeps the events' order.
        AddActionRow(event, list->GetCount());
    }
    // An out-of-range index, such as -1 after the last row was deleted, leaves nothing selected.
    if (selected >= 0 && selected < list->GetCount()) {
        list->SelectItem(selected, false, false);
        list->EnsureVisible(list->GetItemAt(selected));
    }
    MarkUnreleased();
}

std::vector<MacroEvent> CMacroControlUI::RowEvents() const {
    std::vector<MacroEvent> events;
    ui::List* list = ActionList();
    if (list == nullptr) {
        return events;
    }
    for (int i = 0; i < list->GetCount(); ++i) {
        // Rows that are not containers or hold no parseable event are skipped, so an event's index
        // can differ from its row's.
        auto* row = dynamic_cast<ui::Container*>(list->GetItemAt(i));
        auto event = row != nullptr ? ParseEvent(row->GetUserData()) : std::nullopt;
        if (!event) {
            continue;  // a row without an event: left out, the rows after it still count
        }
        if (const ui::Control* delay = row->FindSubControl(kDelayEdit)) {
            // The delay typed in the edit replaces the stored one, so unsaved delays count.
            event->delay = macro::ParseDelayText(delay->GetText());
        }
        events.push_back(*event);
    }
    return events;
}

int CMacroControlUI::SelectedRow() const {
    ui::List* list = ActionList();
    return list != nullptr ? list->GetCurSel() : -1;
}

void CMacroControlUI::MarkUnreleased() {
    ui::List* list = ActionList();
    if (list == nullptr) {
        return;
    }
    const std::vector<MacroEvent> events = RowEvents();
    // One flag per event, in RowEvents' order.
    const std::vector<bool> unreleased = macro::UnreleasedPresses(events);
    bool any = false;
    // e steps through the flags, advancing only for rows that pass the check below.
    size_t e = 0;
    for (int i = 0; i < list->GetCount(); ++i) {
        auto* row = dynamic_cast<ui::Container*>(list->GetItemAt(i));
        if (row == nullptr || !ParseEvent(row->GetUserData()) || row->GetCount() < 2) {
            continue;
        }
        const bool held = e < unreleased.size() && unreleased[e];
        ++e;
        any = any || held;
        ui::Control* action = row->GetItemAt(1);
        if (held) {
            ApplyStyle(*action, kUnreleasedStyle);
            action->SetResourceText(true);
            action->SetText("macro_unreleased_mark");
            action->SetToolTip("macro_unreleased_tip");
        } else if (action->GetTextId() == "macro_unreleased_mark") {
            ApplyStyle(*action, kDownStyle);
            action->SetResourceText(false);
            action->SetText("");
            action->SetToolTip("");
        }
    }
    if (ui::Control* hint = FindSubControl(kUnreleasedHint)) {
        hint->SetVisible(any);
    }
}

bool CMacroControlUI::Save() {
    const auto entry = ShownEntry();
    ui::List* list = ActionList();
    if (!entry || list == nullptr) {
        return false;
    }
    std::vector<MacroEvent> events;
    // Parsed as in RowEvents, but each row's edit and user data are rewritten too, so file, row
    // and edit agree.
    for (int i = 0; i < list->GetCount(); ++i) {
        auto* row = dynamic_cast<ui::Container*>(list->GetItemAt(i));
        auto event = row != nullptr ? ParseEvent(row->GetUserData()) : std::nullopt;
        if (!event) {
            continue;
        }
        if (ui::Control* delay = row->FindSubControl(kDelayEdit)) {
            // Empty reads 0, leading zeros go, above the longest wait the device knows reads that wait:
            // the edit shows what was saved.
            event->delay = macro::ParseDelayText(delay->GetText());
            delay->SetText(std::to_string(event->delay));
        }
        row->SetUserData(EventText(*event));
        events.push_back(*event);
    }
    // With no event rows an empty list is passed to the store.
    const bool written = store_.WriteMacro(*entry, events);
    // Marks and usage are refreshed whether or not the write succeeded.
    MarkUnreleased();
    ShowUsage();
    return written;
}

void CMacroControlUI::MoveRow(RowMove move) {
    const int row = SelectedRow();
    std::vector<MacroEvent> events = RowEvents();
    if (row < 0 || static_cast<size_t>(row) >= events.size()) {
        return;
    }
    // With 5 events and row 4, kDown gives min(5, 4) = 4 and nothing moves; kUp from row 0 stays
    // at 0.
    const int last = static_cast<int>(events.size()) - 1;
    int to = row;
    switch (move) {
        case RowMove::kUp:
            to = std::max(row - 1, 0);
            break;
        case RowMove::kDown:
            to = std::min(row + 1, last);
            break;
        case RowMove::kTop:
            to = 0;
            break;
        case RowMove::kBottom:
            to = last;
            break;
    }
    // Copied before the erase; inserting at to after the removal puts it exactly there: row 1 of 4
    // with kBottom erases to 3 events, then inserts at 3, the last place.
    const MacroEvent moved = events[static_cast<size_t>(row)];
    events.erase(events.begin() + row);
    events.insert(events.begin() + to, moved);
    ShowEvents(events, to);
}

void CMacroControlUI::DeleteRow() {
    const int row = SelectedRow();
    std::vector<MacroEvent> events = RowEvents();
    if (row < 0 || static_cast<size_t>(row) >= events.size()) {
        return;
    }
    events.erase(events.begin() + row);
    // The selection keeps its index or moves to the new last row; deleting the only row passes -1
    // and nothing is selected.
    ShowEvents(events, std::min(row, static_cast<int>(events.size()) - 1));
}

void CMacroControlUI::DeleteAllRows() {
    ShowEvents({}, -1);
}

void CMacroControlUI::InsertEvents(const std::vector<MacroEvent>& inserted) {
    std::vector<MacroEvent> events = RowEvents();
    const int selected = SelectedRow();
    // After the selected row; with none, after the first; into an empty list as its only rows.
    size_t at = events.empty() ? 0 : (selected >= 0 ? static_cast<size_t>(selected) + 1 : 1);
    // More rows than events can leave selected + 1 past the end: 3 events with row 5 selected
    // gives 6, clamped to 3.
    at = std::min(at, events.size());
    events.insert(events.begin() + static_cast<std::ptrdiff_t>(at), inserted.begin(), inserted.end());
    // The last inserted event is selected: two inserted at 1 select row 2.
    ShowEvents(events, static_cast<int>(at + inserted.size()) - 1);
}

void CMacroControlUI::InsertMove(Direction direction) {
    const auto which = static_cast<size_t>(direction);
    auto* edit = Find<ui::Edit>(kMoveEdits[which]);
    int distance = 1;
    if (edit != nullptr) {
        const std::string text = edit->GetText();
        long value = 0;
        // Leading digits are read: "12abc" gives 12, "" or "abc" gives 1, a number too long gives
        // 255, and "-5" or "0" are clamped to 1.
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error == std::errc::result_out_of_range) {
            value = kMaxMoveDistance;
        } else if (error != std::errc() || end == text.data()) {
            value = 1;
        }
        distance = static_cast<int>(std::clamp<long>(value, 1, kMaxMoveDistance));
        // The edit shows the distance actually used.
        edit->SetText(std::to_string(distance));
    }
    MacroEvent event;
    event.type = direction == Direction::kLeft || direction == Direction::kRight ? keycodes::kEventMoveX
                                                                                 : keycodes::kEventMoveY;
    // For a move, down marks left and up; right and down leave it false.
    event.down = direction == Direction::kLeft || direction == Direction::kUp;
    // A move keeps its distance in button, which AddActionRow displays.
    event.button = distance;
    event.delay = fixedDelay_;
    InsertEvents({event});
}

bool CMacroControlUI::InsertMenuItem(std::string_view item) {
    for (const MenuButton& button : kMenuButtons) {
        // The item must be the name, an underscore and a suffix: "left_click" matches "left",
        // while "left" alone or "leftx" do not.
        if (!item.starts_with(button.name) || item.size() <= button.name.size() ||
            item[button.name.size()] != '_') {
            continue;
        }
        const std::string_view what = item.substr(button.name.size() + 1);
        MacroEvent event;
        event.type = keycodes::kEventMouseButton;
        event.button = button.bit;
        event.delay = fixedDelay_;
        // Copied before down is set, so the release keeps the event's default down value.
        MacroEvent release = event;
        event.down = true;
        if (what == "down") {
            InsertEvents({event});
        } else if (what == "up") {
            InsertEvents({release});
        } else if (what == "click") {
            // A click inserts the press then the release, both with the fixed delay.
            InsertEvents({event, release});
        } else {
            // An unknown suffix after a matching name ends the search without trying other
            // buttons.
            return false;
        }
        return true;
    }
    return false;
}

// ---- capacity

void CMacroControlUI::SetCapacity(size_t bytes) {
    // 0 means the capacity is unknown.
    capacity_ = bytes;
    ShowUsage();
}

macro::MacroUsage CMacroControlUI::Usage() const {
    const auto selected = ShownEntry();
    std::vector<std::vector<MacroEvent>> entries;
    for (const macro::MacroEntry& entry : store_.ReadList()) {
        // For the shown macro the rows on screen are measured instead of its file, so unsaved
        // edits count.
        entries.push_back(selected && entry.identity == selected->identity
                              ? RowEvents()
                              : store_.ReadEvents(entry.identity));
    }
    // An unknown capacity is measured against SIZE_MAX, so no macro overflows.
    return macro::MeasureUsage(entries, capacity_ > 0 ? capacity_ : SIZE_MAX);
}

void CMacroControlUI::ShowUsage() {
    auto* label = FindSubControl(kCapacityText);
    if (label == nullptr) {
        return;
    }
    const macro::MacroUsage usage = Usage();
    const std::vector<std::string> names = MacroNames();
    std::string text;
    try {
        if (capacity_ == 0) {
            // With the capacity unknown only the byte count is shown.
            text = fmt::format(fmt::runtime(Text("macro_capacity_unknown")), usage.bytes);
        } else if (usage.overflowing && *usage.overflowing < names.size()) {
            text = fmt::format(fmt::runtime(Text("macro_capacity_over")), usage.bytes, capacity_,
                               names[*usage.overflowing]);
        } else {
            text = fmt::format(fmt::runtime(Text("macro_capacity_text")), usage.bytes, capacity_);
        }
    } catch (const fmt::format_error&) {
        text = fmt::format("{} / {}", usage.bytes, capacity_);  // a language file with a broken format
    }
    label->SetText(text);
    // Warning style whenever usage reports an overflowing macro, even when the plain text was
    // shown.
    ApplyStyle(*label, usage.overflowing ? "text_warning" : "text_secondary");
}
