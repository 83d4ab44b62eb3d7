#include "ui/List.h"

#include <array>

#include "ui/PaintManager.h"

namespace ui {
namespace {

ListItem* RowAt(Container* rows, int index) {
    return dynamic_cast<ListItem*>(rows->GetItemAt(index));
}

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
    if (index < -1 || index >= rows.GetCount()) {
        return false;
    }
    ListItem* target = index >= 0 ? RowAt(&rows, index) : nullptr;
    if (index >= 0 && target == nullptr) {
        return false;  // not a row
    }
    const int old = owner.GetCurSel();
    if (old == index) {
        return true;
    }
    if (ListItem* previous = old >= 0 ? RowAt(&rows, old) : nullptr) {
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
        rows.SendNotify("itemselect", static_cast<uintptr_t>(index), old);
    }
    return true;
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
    if (name.ends_with("color") && !attr::Color(value)) {
        return AttrResult::BadValue;
    }
    if (name == "itemfont" && !attr::Int(value)) {
        return AttrResult::BadValue;
    }
    if (name == "itemtextpadding" && !attr::EdgesOf(value)) {
        return AttrResult::BadValue;
    }
    values_[std::string(name)] = std::string(value);
    return AttrResult::Ok;
}

std::string ListItemStyle::Get(std::string_view name) const {
    auto it = values_.find(name);
    return it == values_.end() ? std::string() : it->second;
}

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
        SetSelectedState(select);
        return true;
    }
    if (!select) {
        return selected_ ? owner->SelectItem(-1, false, notify) : true;
    }
    return owner->SelectItem(GetIndex(), false, notify);
}

void ListItem::SetSelectedState(bool selected) {
    if (selected != selected_) {
        selected_ = selected;
        AsControl()->Invalidate();
    }
}

bool ListItem::ActivateRow() {
    Control* self = AsControl();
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
            return true;
        case EventType::ButtonUp:
            if (usable) {
                self->SendNotify("itemclick");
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
    EnableVScroll(true);
}

bool List::SelectItem(int index, bool takeFocus, bool notify) {
    return SelectRow(*this, *this, index, takeFocus, notify);
}

int List::GetCurSel() const {
    return SelectedRow(this);
}

AttrResult List::SetAttribute(std::string_view name, std::string_view value) {
    if (AttrResult r = itemStyle_.Set(name, value); r != AttrResult::Unknown) {
        return r;
    }
    return VerticalLayout::SetAttribute(name, value);
}

bool Combo::SelectItem(int index, bool takeFocus, bool notify) {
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
    return sel >= 0 ? GetItemAt(sel)->GetText() : Container::GetText();
}

bool Combo::Activate() {
    if (!Control::Activate()) {
        return false;
    }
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
    if (event.type == EventType::ButtonDown) {
        if (IsEnabledInTree() && IsVisibleInTree()) {
            SetFocus();
            Activate();
        }
        return;
    }
    if (event.type == EventType::KillFocus) {
        CloseDropDown();
    }
    Container::DoEvent(event);
}

void Combo::LayoutChildren(const Rect& inner) {
    // The drop-down lies below the combo, as wide as the combo unless dropboxsize says otherwise.
    const Rect own = PosRef();
    const int width = dropBoxSize_.cx > 0 ? Scale(dropBoxSize_.cx) : own.w;
    int y = own.Bottom();
    (void)inner;
    for (int i = 0; i < GetCount(); ++i) {
        Control* row = GetItemAt(i);
        if (!row->IsVisible() || row->IsFloat()) {
            continue;
        }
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
        NeedLayout();
        return AttrResult::Ok;
    }
    if (name == "textpadding") {
        auto e = attr::EdgesOf(value);
        if (!e) {
            return AttrResult::BadValue;
        }
        textPadding_ = *e;
        return AttrResult::Ok;
    }
    return Container::SetAttribute(name, value);
}

}  // namespace ui
