/*
 * Implements list rows, the List control and the Combo drop-down on shared helpers. A row is a
 * ListItem whose owner is its parent cast to IListOwner. The owner stores no selection index; it
 * finds the selection by scanning the rows for the selected flag. SelectRow moves that flag
 * between rows and sends "itemselect", and RowForKey turns navigation keys into a target row.
 * Lists and combos send keys through these helpers, and rows send mouse and Return events back to
 * their owner's SelectItem.
 */
#include "ui/List.h"

#include <algorithm>
#include <array>
#include <vector>

#include "ui/Keys.h"
#include "ui/PaintManager.h"

namespace ui {
namespace {

// Null when the child at index is not a ListItem.
ListItem* RowAt(Container* rows, int index) {
    return dynamic_cast<ListItem*>(rows->GetItemAt(index));
}

// Returns the first row with its flag set, or -1, by scanning every row on each call.
int SelectedRow(const Container* rows) {
    for (int i = 0; i < rows->GetCount(); ++i) {
        auto* item = dynamic_cast<const ListItem*>(rows->GetItemAt(i));
        if (item != nullptr && item->IsSelected()) {
            return i;
        }
    }
    return -1;
}

// The selection change common to lists and combos.
bool SelectRow(IListOwner& owner, Container& rows, int index, bool takeFocus, bool notify) {
    // An index of -1 is accepted and clears the selection; below -1 or past the last row fails.
    if (index < -1 || index >= rows.GetCount()) {
        return false;
    }
    ListItem* target = index >= 0 ? RowAt(&rows, index) : nullptr;
    if (index >= 0 && target == nullptr) {
        return false;  // not a row
    }
    const int old = owner.GetCurSel();
    // Selecting the current row again succeeds without a notification.
    if (old == index) {
        return true;
    }
    if (ListItem* previous = old >= 0 ? RowAt(&rows, old) : nullptr) {
        // The old row's flag is cleared with SetSelectedState, so ListItem::Select is not entered
        // again.
        previous->SetSelectedState(false);
    }
    if (target != nullptr) {
        target->SetSelectedState(true);
        rows.EnsureVisible(target->AsControl());
        if (takeFocus) {
            rows.SetFocus();
        }
    }
    if (notify) {
        // wParam carries the new index, with -1 arriving as all bits set, and lParam carries the
        // old one.
        rows.SendNotify("itemselect", static_cast<uintptr_t>(index), old);
    }
    return true;
}

// The row a navigation key moves the selection to (-1: the key moves nothing), over the rows that can be
// chosen: shown and enabled.
int RowForKey(Container& rows, int current, int key) {
    // Rows that are not ListItems, are hidden or are disabled are skipped. The keys move over
    // positions in usable, not over row indices.
    std::vector<int> usable;
    for (int i = 0; i < rows.GetCount(); ++i) {
        Control* row = rows.GetItemAt(i);
        if (dynamic_cast<ListItem*>(row) != nullptr && row->IsVisible() && row->IsEnabled()) {
            usable.push_back(i);
        }
    }
    if (usable.empty()) {
        return -1;
    }
    const auto at = std::find(usable.begin(), usable.end(), current);
    const int index = at == usable.end() ? -1 : static_cast<int>(at - usable.begin());
    const int last = static_cast<int>(usable.size()) - 1;
    constexpr int kPage = 10;
    int next = index;
    switch (key) {
        case kKeyUp:
        case kKeyLeft:
            // Example: with usable rows {0,2,5} and current row 2 (position 1), Up gives row 0 and
            // Down gives row 5. PageDown reaches position 11, which is clamped to 2, so it gives
            // row 5. With no current row, Up jumps to the last row and Down to the first (−1+1=0).
            next = index < 0 ? last : index - 1;
            break;
        case kKeyDown:
        case kKeyRight:
            next = index + 1;
            break;
        case kKeyPageUp:
            // With no current row, PageUp goes to the first usable row.
            next = index < 0 ? 0 : index - kPage;
            break;
        case kKeyPageDown:
            next = index + kPage;
            break;
        case kKeyHome:
            next = 0;
            break;
        case kKeyEnd:
            next = last;
            break;
        default:
            return -1;
    }
    // Clamping holds moves at the ends instead of wrapping round.
    return usable[static_cast<size_t>(std::clamp(next, 0, last))];
}

constexpr std::array<std::string_view, 12> kItemAttributes = {"itemfont",
                                                              "itemalign",
                                                              "itemtextpadding",
                                                              "itemtextcolor",
                                                              "itembkcolor",
                                                              "itemselectedtextcolor",
                                                              "itemselectedbkcolor",
                                                              "itemhottextcolor",
                                                              "itemhotbkcolor",
                                                              "itemdisabledtextcolor",
                                                              "itemlinecolor",
                                                              "itembkimage"};

}  // namespace

AttrResult ListItemStyle::Set(std::string_view name, std::string_view value) {
    bool known = false;
    for (auto n : kItemAttributes) {
        known = known || n == name;
    }
    if (!known) {
        return AttrResult::Unknown;
    }
    // Values are checked only for colour names, itemfont and itemtextpadding; itemalign and
    // itembkimage are stored as given.
    if (name.ends_with("color") && !attr::Color(value)) {
        return AttrResult::BadValue;
    }
    if (name == "itemfont" && !attr::Int(value)) {
        return AttrResult::BadValue;
    }
    if (name == "itemtextpadding" && !attr::EdgesOf(value)) {
        return AttrResult::BadValue;
    }
    // Values are kept as text, and setting a name again replaces the old value; Get returns an
    // empty string for a name never set.
    values_[std::string(name)] = std::string(value);
    return AttrResult::Ok;
}

std::string ListItemStyle::Get(std::string_view name) const {
    auto it = values_.find(name);
    return it == values_.end() ? std::string() : it->second;
}

// Null without a parent or when the parent is not a list owner.
IListOwner* ListItem::GetOwner() {
    return dynamic_cast<IListOwner*>(AsControl()->GetParent());
}

int ListItem::GetIndex() {
    Container* parent = AsControl()->GetParent();
    return parent != nullptr ? parent->GetItemIndex(AsControl()) : -1;
}

bool ListItem::Select(bool select, bool notify) {
    IListOwner* owner = GetOwner();
    if (owner == nullptr) {
        // Without an owner only the row's own flag changes, and the call always succeeds.
        SetSelectedState(select);
        return true;
    }
    if (!select) {
        // Deselecting goes through the owner only when this row is selected; deselecting an
        // unselected row succeeds and does nothing.
        return selected_ ? owner->SelectItem(-1, false, notify) : true;
    }
    return owner->SelectItem(GetIndex(), false, notify);
}

void ListItem::SetSelectedState(bool selected) {
    if (selected != selected_) {
        selected_ = selected;
        // The row is invalidated only when its flag actually changes.
        AsControl()->Invalidate();
    }
}

bool ListItem::ActivateRow() {
    Control* self = AsControl();
    // A row hidden or disabled anywhere up the tree sends no "itemactivate".
    if (!self->IsVisibleInTree() || !self->IsEnabledInTree()) {
        return false;
    }
    self->SendNotify("itemactivate");
    return true;
}

bool ListItem::HandleRowEvent(UiEvent& event) {
    Control* self = AsControl();
    const bool usable = self->IsEnabledInTree() && self->IsVisibleInTree();
    switch (event.type) {
        case EventType::ButtonDown:
            if (usable) {
                if (IListOwner* owner = GetOwner()) {
                    owner->SelectItem(GetIndex(), true, true);
                }
            }
            // Mouse events are reported handled even for an unusable row, so Control's own
            // handling never sees them.
            return true;
        case EventType::ButtonUp:
            if (usable) {
                self->SendNotify("itemclick");
                // Releasing the button over a combo's row closes the drop-down after "itemclick".
                if (auto* combo = dynamic_cast<Combo*>(GetOwner())) {
                    combo->CloseDropDown();  // the choice is made
                }
            }
            return true;
        case EventType::DoubleClick:
            if (usable) {
                self->Activate();
            }
            return true;
        case EventType::KeyDown:
            if (usable && event.key == kKeyReturn) {
                self->Activate();
                self->SendNotify("return");
                return true;
            }
            // Key presses other than Return on a usable row are left to the caller's base
            // handling.
            return false;
        default:
            return false;
    }
}

void ListLabelElement::DoEvent(UiEvent& event) {
    if (!HandleRowEvent(event)) {
        Control::DoEvent(event);
    }
}

void ListContainerElement::DoEvent(UiEvent& event) {
    if (!HandleRowEvent(event)) {
        HorizontalLayout::DoEvent(event);
    }
}

List::List() {
    // Lists scroll vertically from the start.
    EnableVScroll(true);
}

bool List::SelectItem(int index, bool takeFocus, bool notify) {
    return SelectRow(*this, *this, index, takeFocus, notify);
}

int List::GetCurSel() const {
    return SelectedRow(this);
}

void List::DoEvent(UiEvent& event) {
    if (event.type == EventType::KeyDown && IsEnabledInTree() && IsVisibleInTree()) {
        const int sel = GetCurSel();
        if (event.key == kKeyReturn) {
            if (sel >= 0) {
                // Return goes on to the selected row, whose HandleRowEvent activates it and sends
                // "return". Without a selection the key is swallowed.
                GetItemAt(sel)->DoEvent(event);  // the row activates, as on a double click
            }
            return;
        }
        // Keyboard navigation takes focus and notifies. Keys RowForKey does not map fall through
        // to VerticalLayout.
        if (const int row = RowForKey(*this, sel, event.key); row >= 0) {
            SelectItem(row, true, true);
            return;
        }
    }
    VerticalLayout::DoEvent(event);
}

AttrResult List::SetAttribute(std::string_view name, std::string_view value) {
    // Item attributes are tried first, and a bad item value is returned rather than offered to
    // VerticalLayout.
    if (AttrResult r = itemStyle_.Set(name, value); r != AttrResult::Unknown) {
        return r;
    }
    return VerticalLayout::SetAttribute(name, value);
}

bool Combo::SelectItem(int index, bool takeFocus, bool notify) {
    // The old index is read before SelectRow, because GetCurSel scans the flags that SelectRow
    // changes.
    const int old = GetCurSel();
    const bool ok = SelectRow(*this, *this, index, takeFocus, notify);
    if (ok && old != index) {
        Changed();  // the text shown changed
    }
    return ok;
}

int Combo::GetCurSel() const {
    return SelectedRow(this);
}

std::string Combo::GetText() const {
    const int sel = GetCurSel();
    // With no row selected the combo shows its own text.
    return sel >= 0 ? GetItemAt(sel)->GetText() : Container::GetText();
}

bool Combo::Activate() {
    if (!Control::Activate()) {
        return false;
    }
    // Each successful call sends "dropdown", even when the drop-down is already open.
    dropped_ = true;
    Changed();
    SendNotify("dropdown");
    return true;
}

void Combo::CloseDropDown() {
    if (dropped_) {
        dropped_ = false;
        Changed();
    }
}

void Combo::DoEvent(UiEvent& event) {
    if (event.type == EventType::KeyDown && IsEnabledInTree() && IsVisibleInTree()) {
        // Return and space only ever open the drop-down.
        if (event.key == kKeyReturn || event.key == ' ') {
            Activate();
            return;
        }
        // Closed, the arrows choose the next row as a pick in the drop-down would.
        if (const int row = RowForKey(*this, GetCurSel(), event.key); row >= 0) {
            // Moving onto the current row does nothing; the choice neither takes focus nor reopens
            // the drop-down.
            if (row != GetCurSel()) {
                SelectItem(row, false, true);
            }
            return;
        }
    }
    // A button press is always consumed, even on a disabled combo, and never reaches Container.
    if (event.type == EventType::ButtonDown) {
        if (IsEnabledInTree() && IsVisibleInTree()) {
            SetFocus();
            Activate();
        }
        return;
    }
    if (event.type == EventType::KillFocus) {
        // Losing focus closes the drop-down, and the event still goes on to Container.
        CloseDropDown();
    }
    Container::DoEvent(event);
}

void Combo::LayoutChildren(const Rect& inner) {
    // The drop-down lies below the combo, as wide as the combo unless dropboxsize says otherwise.
    const Rect own = PosRef();
    // A dropboxsize width of 0 or less gives the combo's own width; a width of 200 gives
    // Scale(200).
    const int width = dropBoxSize_.cx > 0 ? Scale(dropBoxSize_.cx) : own.w;
    int y = own.Bottom();
    (void)inner;
    for (int i = 0; i < GetCount(); ++i) {
        Control* row = GetItemAt(i);
        if (!row->IsVisible() || row->IsFloat()) {
            continue;
        }
        // Rows without a fixed height get 30 before scaling. Three such rows start at
        // own.Bottom(), at own.Bottom()+Scale(30) and at own.Bottom()+2·Scale(30).
        const int h = Scale(row->GetFixedHeight() > 0 ? row->GetFixedHeight() : 30);
        row->SetPos({own.x, y, width, h});
        y += h;
    }
}

bool Combo::AcceptsImageSlot(std::string_view slot) const {
    return slot == "normalimage" || slot == "hotimage" || slot == "pushedimage" || slot == "focusedimage" ||
           slot == "disabledimage" || Container::AcceptsImageSlot(slot);
}

AttrResult Combo::SetAttribute(std::string_view name, std::string_view value) {
    if (AttrResult r = itemStyle_.Set(name, value); r != AttrResult::Unknown) {
        return r;
    }
    if (name == "dropboxsize") {
        auto size = attr::SizeOf(value);
        if (!size) {
            return AttrResult::BadValue;
        }
        dropBoxSize_ = *size;
        // Row rectangles depend on the drop-down size, so a new layout is requested.
        NeedLayout();
        return AttrResult::Ok;
    }
    if (name == "textpadding") {
        auto e = attr::EdgesOf(value);
        if (!e) {
            return AttrResult::BadValue;
        }
        // The padding is stored without a layout or repaint request.
        textPadding_ = *e;
        return AttrResult::Ok;
    }
    return Container::SetAttribute(name, value);
}

}  // namespace ui
