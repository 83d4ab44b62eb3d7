/*
 * Base of every control: it holds text, colours, sizes, float position, images and look state.
 * Each setter reports either Changed (the manager repaints the control) or NeedLayout (the manager
 * schedules a layout); a control without a manager only stores the value. A container calls
 * SetManager to give the control its manager and parent, and the first attach to a manager runs
 * DoInit once. GetPos lays out a pending tree before it answers. SetAttribute turns markup
 * name/value strings into these setters and reports Ok, BadValue or Unknown. Text, tooltip and
 * accessible name can be translated through the manager's resources, keyed by the stored string
 * and the control's name.
 */
#include "ui/Control.h"

#include "ui/Accessibility.h"
#include "ui/Container.h"
#include "ui/PaintManager.h"
#include "ui/ResourceManager.h"

namespace ui {
namespace {

// Applies a "w,h"-less number attribute that must not be negative.
AttrResult SetNonNegative(std::string_view value, void (Control::*setter)(int), Control* control) {
    // A missing or negative value is rejected before the setter runs through the member pointer,
    // so "minwidth=-5" keeps the old minimum.
    auto v = attr::Int(value);
    if (!v || *v < 0) {
        return AttrResult::BadValue;
    }
    (control->*setter)(*v);
    return AttrResult::Ok;
}

}  // namespace

Control::Control() = default;

// Only a control still attached reports itself; Detach clears the manager, so a detached control
// reports nothing.
Control::~Control() {
    if (manager_ != nullptr) {
        manager_->ControlDestroyed(this);
    }
}

// With resource text on, text_ is a key translated together with the control's name; with no
// translation, or no resources, text_ itself is shown.
std::string Control::GetText() const {
    if (resourceText_ && manager_ != nullptr && manager_->GetResources() != nullptr) {
        if (auto text = manager_->GetResources()->Translate(text_, name_)) {
            return *text;
        }
    }
    return text_;
}

// Equal text returns early, so repeated sets cause no repaint.
void Control::SetText(std::string text) {
    if (text == text_) {
        return;
    }
    text_ = std::move(text);
    Changed();
}

void Control::SetResourceText(bool on) {
    if (on != resourceText_) {
        resourceText_ = on;
        Changed();
    }
}

std::string Control::GetToolTip() const {
    if (resourceText_ && manager_ != nullptr && manager_->GetResources() != nullptr) {
        if (auto text = manager_->GetResources()->Translate(toolTip_, name_)) {
            return *text;
        }
    }
    return toolTip_;
}

void Control::SetToolTip(std::string text) {
    toolTip_ = std::move(text);
    Changed();
}

// Unlike text and tooltip, a non-empty accessible name is always offered for translation, whatever
// resourceText_ says.
std::string Control::GetAccName() const {
    if (!accName_.empty() && manager_ != nullptr && manager_->GetResources() != nullptr) {
        if (auto text = manager_->GetResources()->Translate(accName_, name_)) {
            return *text;
        }
    }
    return accName_;
}

void Control::SetAccName(std::string name) {
    if (name != accName_) {
        accName_ = std::move(name);
        Changed();
    }
}

// Walks up the parent chain to the root (null parent); any hidden ancestor makes this control
// invisible.
bool Control::IsVisibleInTree() const {
    for (const Control* c = this; c != nullptr; c = c->parent_) {
        if (!c->visible_) {
            return false;
        }
    }
    return true;
}

bool Control::IsEnabledInTree() const {
    for (const Control* c = this; c != nullptr; c = c->parent_) {
        if (!c->enabled_) {
            return false;
        }
    }
    return true;
}

// When hiding, walks up from the focused control; if this control is it or one of its ancestors,
// focus is cleared so it does not stay inside a hidden subtree.
void Control::SetVisible(bool visible) {
    if (visible == visible_) {
        return;
    }
    visible_ = visible;
    if (!visible && manager_ != nullptr && manager_->GetFocus() != nullptr) {
        for (const Control* c = manager_->GetFocus(); c != nullptr; c = c->parent_) {
            if (c == this) {
                manager_->SetFocus(nullptr);
                break;
            }
        }
    }
    NeedLayout();
    Changed();
}

void Control::SetEnabled(bool enabled) {
    if (enabled != enabled_) {
        enabled_ = enabled;
        Changed();
    }
}

// A negative width is stored as 0, and layouts read 0 as "no fixed size".
void Control::SetFixedWidth(int width) {
    fixedWidth_ = width < 0 ? 0 : width;
    NeedLayout();
}

void Control::SetFixedHeight(int height) {
    fixedHeight_ = height < 0 ? 0 : height;
    NeedLayout();
}

// Stored as given; layouts read a max of 0 as no limit.
void Control::SetMinWidth(int v) {
    minWidth_ = v;
    NeedLayout();
}
void Control::SetMinHeight(int v) {
    minHeight_ = v;
    NeedLayout();
}
void Control::SetMaxWidth(int v) {
    maxWidth_ = v;
    NeedLayout();
}
void Control::SetMaxHeight(int v) {
    maxHeight_ = v;
    NeedLayout();
}

void Control::SetPadding(const Edges& padding) {
    padding_ = padding;
    NeedLayout();
}

void Control::SetFloat(bool on) {
    float_ = on;
    NeedLayout();
}

void Control::SetFloatPos(const Rect& pos) {
    floatPos_ = pos;
    NeedLayout();
}

void Control::SetBkColor(uint32_t argb) {
    bkColor_ = argb;
    Changed();
}

void Control::SetTextColor(uint32_t argb) {
    textColor_ = argb;
    Changed();
}

void Control::SetFont(int id) {
    font_ = id;
    Changed();
}

// A missing slot gives an empty string, and SetImage erases a slot given an empty value, so the
// two agree.
std::string Control::GetImage(std::string_view slot) const {
    auto it = images_.find(slot);
    return it == images_.end() ? std::string() : it->second;
}

void Control::SetImage(std::string_view slot, std::string value) {
    if (value.empty()) {
        images_.erase(std::string(slot));
    } else {
        images_[std::string(slot)] = std::move(value);
    }
    Changed();
}

// A getter with a side effect: when the manager has a layout pending, the whole tree is laid out
// first, so the rectangle is current.
Rect Control::GetPos() const {
    if (manager_ != nullptr && manager_->NeedsLayout()) {
        manager_->UpdateLayout();
    }
    return pos_;
}

// The base only stores the rectangle; containers override this to place their children.
void Control::SetPos(const Rect& rect) {
    pos_ = rect;
}

// Each branch validates before setting, so BadValue leaves the control unchanged, except for
// styles, which stop part-way.
AttrResult Control::SetAttribute(std::string_view name, std::string_view value) {
    if (name == "name") {
        SetName(std::string(value));
    } else if (name == "text") {
        SetText(std::string(value));
    } else if (name == "textid") {
        // The text becomes a resource key, and translation is switched on.
        SetText(std::string(value));
        SetResourceText(true);
    } else if (name == "resourcetext") {
        auto v = attr::Bool(value);
        if (!v) {
            return AttrResult::BadValue;
        }
        SetResourceText(*v);
    } else if (name == "tooltip") {
        SetToolTip(std::string(value));
    } else if (name == "accname") {
        SetAccName(std::string(value));
    } else if (name == "accrole") {
        // An empty role is accepted; any other must be a role name AccessRoleNamed knows.
        if (!value.empty() && !AccessRoleNamed(value)) {
            return AttrResult::BadValue;
        }
        accRole_ = std::string(value);
        Changed();
    } else if (name == "userdata") {
        SetUserData(std::string(value));
    } else if (name == "visible" || name == "enabled" || name == "mouse" || name == "menu" ||
               name == "float") {
        auto v = attr::Bool(value);
        if (!v) {
            return AttrResult::BadValue;
        }
        if (name == "visible") {
            SetVisible(*v);
        } else if (name == "enabled") {
            SetEnabled(*v);
        } else if (name == "mouse") {
            SetMouseEnabled(*v);
        } else if (name == "menu") {
            SetContextMenuEnabled(*v);
        } else {
            SetFloat(*v);
        }
    } else if (name == "width") {
        return SetNonNegative(value, &Control::SetFixedWidth, this);
    } else if (name == "height") {
        return SetNonNegative(value, &Control::SetFixedHeight, this);
    } else if (name == "minwidth") {
        return SetNonNegative(value, &Control::SetMinWidth, this);
    } else if (name == "minheight") {
        return SetNonNegative(value, &Control::SetMinHeight, this);
    } else if (name == "maxwidth") {
        return SetNonNegative(value, &Control::SetMaxWidth, this);
    } else if (name == "maxheight") {
        return SetNonNegative(value, &Control::SetMaxHeight, this);
    } else if (name == "bordersize") {
        auto v = attr::Int(value);
        if (!v || *v < 0) {
            return AttrResult::BadValue;
        }
        borderSize_ = *v;
        Changed();
    } else if (name == "padding") {
        auto e = attr::EdgesOf(value);
        if (!e) {
            return AttrResult::BadValue;
        }
        SetPadding(*e);
    } else if (name == "pos") {
        auto v = attr::IntList(value);
        // Needs exactly four integers; x and y may be negative, width and height may not.
        if (!v || v->size() != 4 || (*v)[2] < 0 || (*v)[3] < 0) {
            return AttrResult::BadValue;
        }
        SetFloatPos({(*v)[0], (*v)[1], (*v)[2], (*v)[3]});
    } else if (name == "bkcolor" || name == "textcolor" || name == "bordercolor") {
        auto c = attr::Color(value);
        if (!c) {
            return AttrResult::BadValue;
        }
        if (name == "bkcolor") {
            SetBkColor(*c);
        } else if (name == "textcolor") {
            SetTextColor(*c);
        } else {
            borderColor_ = *c;
            Changed();
        }
    } else if (name == "font") {
        auto v = attr::Int(value);
        // -1 is allowed besides the non-negative font ids.
        if (!v || *v < -1) {
            return AttrResult::BadValue;
        }
        SetFont(*v);
    } else if (name == "align") {
        // Words among left, center, right, top, vcenter, bottom, separated by spaces or commas.
        std::string_view rest = value;
        // Splits on spaces and commas. Doubled separators give empty words, which are skipped:
        // "left, vcenter" yields "left", "" and "vcenter". The original string is stored
        // unchanged.
        while (!rest.empty()) {
            const size_t end = rest.find_first_of(" ,");
            const std::string_view word = rest.substr(0, end);
            if (!word.empty() && word != "left" && word != "center" && word != "right" && word != "top" &&
                word != "vcenter" && word != "bottom") {
                return AttrResult::BadValue;
            }
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        }
        align_ = std::string(value);
        Changed();
    } else if (name == "style") {
        // A style is looked up through the manager, so a detached control rejects it. Attributes
        // applied before a failing one stay applied.
        if (manager_ == nullptr) {
            return AttrResult::BadValue;
        }
        const AttributeList* style = manager_->GetStyle(value);
        if (style == nullptr) {
            return AttrResult::BadValue;
        }
        for (const auto& [n, v] : *style) {
            if (n == "style") {
                return AttrResult::BadValue;  // a style naming a style could loop
            }
            if (AttrResult r = SetAttribute(n, v); r != AttrResult::Ok) {
                return r;
            }
        }
    } else if (auto state = Look::StateOf(name); state && AcceptsLookState(*state)) {
        const AttrResult r = look_.Set(name, value);
        if (r == AttrResult::Ok) {
            Changed();
        }
        return r;
    } else if (name.ends_with("image") && AcceptsImageSlot(name)) {
        SetImage(name, std::string(value));
    } else {
        return AttrResult::Unknown;
    }
    return AttrResult::Ok;
}

// Enabled comes from the whole ancestor chain and focused from the manager; other fields keep
// their defaults.
LookState Control::GetLookState() const {
    LookState state;
    state.enabled = IsEnabledInTree();
    state.focused = IsFocused();
    return state;
}

// The base turns focus, timer and context-menu events into notifications, the last only while the
// context menu is enabled; other events are ignored.
void Control::DoEvent(UiEvent& event) {
    switch (event.type) {
        case EventType::SetFocus:
            SendNotify("setfocus");
            break;
        case EventType::KillFocus:
            SendNotify("killfocus");
            break;
        case EventType::Timer:
            SendNotify("timer", event.wParam, event.lParam);
            break;
        case EventType::ContextMenu:
            if (contextMenu_) {
                SendNotify("menu", event.wParam, event.lParam);
            }
            break;
        default:
            break;
    }
}

// Sends a synthesised press and release at the centre, both marked kModSynthesised and stamped 0
// without a manager; reading the centre through GetPos may run a pending layout.
void Control::Click() {
    const Point centre = GetPos().Center();
    const uint64_t now = manager_ != nullptr ? manager_->Now() : 0;
    UiEvent down{EventType::ButtonDown, centre, 0, kModSynthesised, 0, 0, now};
    DoEvent(down);
    UiEvent up{EventType::ButtonUp, centre, 0, kModSynthesised, 0, 0, now};
    DoEvent(up);
}

void Control::DoubleClick() {
    const uint64_t now = manager_ != nullptr ? manager_->Now() : 0;
    UiEvent e{EventType::DoubleClick, GetPos().Center(), 0, kModSynthesised, 0, 0, now};
    DoEvent(e);
}

// The base succeeds only when this control and all its ancestors are visible and enabled.
bool Control::Activate() {
    return IsVisibleInTree() && IsEnabledInTree();
}

void Control::SetFocus() {
    if (manager_ != nullptr) {
        manager_->SetFocus(this);
    }
}

bool Control::IsFocused() const {
    return manager_ != nullptr && manager_->GetFocus() == this;
}

// Without a manager the notification is dropped, and SetTimer below returns false.
void Control::SendNotify(std::string type, uintptr_t wParam, intptr_t lParam) {
    if (manager_ != nullptr) {
        manager_->SendNotify(this, std::move(type), wParam, lParam);
    }
}

bool Control::SetTimer(uintptr_t id, uint32_t elapseMs) {
    return manager_ != nullptr && manager_->SetTimer(this, id, elapseMs);
}

void Control::KillTimer(uintptr_t id) {
    if (manager_ != nullptr) {
        manager_->KillTimer(this, id);
    }
}

void Control::Invalidate() {
    if (manager_ != nullptr) {
        manager_->ControlInvalidated(this);
    }
}

// Parent and manager are replaced on every call, but DoInit runs only on the first attach to a
// non-null manager and never again after a detach and reattach.
void Control::SetManager(PaintManager* manager, Container* parent) {
    parent_ = parent;
    manager_ = manager;
    if (manager != nullptr && !initialised_) {
        initialised_ = true;
        DoInit();
    }
}

void Control::Changed() {
    if (manager_ != nullptr) {
        manager_->ControlChanged(this);
    }
}

void Control::NeedLayout() {
    if (manager_ != nullptr) {
        manager_->NeedUpdate();
    }
}

// A detached control returns the value unchanged, as at 96 dpi.
int Control::Scale(int value) const {
    return manager_ != nullptr ? manager_->Scale(value) : value;
}

}  // namespace ui
