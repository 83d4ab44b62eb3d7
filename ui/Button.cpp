/*
 * Gives Button its press-and-release behaviour and gives Option its selection behaviour on top of
 * it. Button holds a capture flag from ButtonDown to ButtonUp, so a click fires only if the press
 * began on it and ended over it. Activate is the single path to "click", shared by mouse and
 * keyboard. Option::Activate builds on it to toggle or select. Selected keeps a group to one
 * selected member through the paint manager's group list, which Option keeps current from its
 * destructor, SetGroup and SetManager. Arrow keys move the choice within a group, and IsTabStop
 * makes the group a single Tab stop.
 */
#include "ui/Button.h"

#include <algorithm>
#include <array>

#include "ui/Container.h"
#include "ui/Keys.h"
#include "ui/PaintManager.h"

namespace ui {

// An event flagged kModSynthesised counts as inside without a hit test, whatever its point.
bool Button::Inside(const UiEvent& event) const {
    return (event.modifiers & kModSynthesised) != 0 || GetPos().Contains(event.point);
}

// Both setters call Changed only on a real change, so repeated moves during a press do not call it
// each time.
void Button::SetHot(bool hot) {
    if (hot != hot_) {
        hot_ = hot;
        Changed();
    }
}

void Button::SetPushed(bool pushed) {
    if (pushed != pushed_) {
        pushed_ = pushed;
        Changed();
    }
}

bool Button::Activate() {
    // When Control::Activate refuses, no "click" is sent and false is returned; Option::Activate
    // then leaves its selection alone.
    if (!Control::Activate()) {
        return false;
    }
    SendNotify("click");
    return true;
}

void Button::DoEvent(UiEvent& event) {
    const bool usable = IsEnabledInTree() && IsVisibleInTree();
    switch (event.type) {
        case EventType::ButtonDown:
        case EventType::DoubleClick:
            // A press outside the bounds, or while disabled or hidden, does not capture, so its
            // ButtonUp is ignored. A double click presses like a single one.
            if (usable && Inside(event)) {
                captured_ = true;
                SetPushed(true);
            }
            return;
        case EventType::MouseMove:
            if (captured_) {
                // While captured, the button looks pushed only while the pointer is over it.
                // Dragging out and releasing there cancels the click.
                SetPushed(Inside(event));
            }
            return;
        case EventType::ButtonUp:
            if (captured_) {
                // Capture and the pushed look are cleared before Activate, so a "click" handler
                // already sees the button released.
                captured_ = false;
                SetPushed(false);
                if (Inside(event)) {
                    Activate();
                }
            }
            return;
        case EventType::MouseEnter:
            if (usable) {
                SetHot(true);
            }
            return;
        case EventType::MouseLeave:
            // Leaving clears hot even while disabled, so a control disabled under the pointer does
            // not stay hot.
            SetHot(false);
            return;
        case EventType::KeyDown:
            // Return and space activate and are consumed; other keys go on to Label.
            if (event.key == kKeyReturn || event.key == ' ') {
                Activate();
                return;
            }
            break;
        default:
            break;
    }
    // Mouse events handled above return early, so only the rest reach Label.
    Label::DoEvent(event);
}

bool Button::AcceptsImageSlot(std::string_view slot) const {
    static constexpr std::array<std::string_view, 9> kSlots = {
        "bkimage",       "normalimage", "hotimage",     "pushedimage",    "focusedimage",
        "disabledimage", "foreimage",   "hotforeimage", "pushedforeimage"};
    for (auto s : kSlots) {
        if (s == slot) {
            return true;
        }
    }
    return false;
}

AttrResult Button::SetAttribute(std::string_view name, std::string_view value) {
    // The three state colours share one parse; an invalid colour leaves the previous value in
    // place.
    if (name == "hottextcolor" || name == "pushedtextcolor" || name == "focusedtextcolor") {
        auto c = attr::Color(value);
        if (!c) {
            return AttrResult::BadValue;
        }
        (name == "hottextcolor"      ? hotTextColor_
         : name == "pushedtextcolor" ? pushedTextColor_
                                     : focusedTextColor_) = *c;
        Changed();
        return AttrResult::Ok;
    }
    return Label::SetAttribute(name, value);
}

bool Button::AcceptsLookState(std::string_view state) const {
    return state == "hot" || state == "pushed" || Label::AcceptsLookState(state);
}

LookState Button::GetLookState() const {
    LookState state = Label::GetLookState();
    state.hot = hot_;
    state.pushed = pushed_;
    return state;
}

uint32_t Button::GetStateTextColor(std::string_view state) const {
    return state == "hot"       ? hotTextColor_
           : state == "pushed"  ? pushedTextColor_
           : state == "focused" ? focusedTextColor_
                                : 0;
}

Option::~Option() {
    // Leaves the manager's group list so the group never holds a destroyed option.
    if (GetManager() != nullptr && !group_.empty()) {
        GetManager()->RemoveOptionFromGroup(group_, this);
    }
}

void Option::Selected(bool selected, bool notify) {
    if (selected == selected_) {
        return;
    }
    selected_ = selected;
    if (selected && GetManager() != nullptr && !group_.empty()) {
        if (const auto* group = GetManager()->GetOptionGroup(group_)) {
            // Unselecting another member sends "selectchanged", and its handler may add or remove
            // members, so a copy is iterated. The same notify flag is passed on, so a silent
            // change stays silent for the whole group.
            const std::vector<Option*> members = *group;  // handlers may change the group
            for (Option* other : members) {
                if (other != this && other->IsSelected()) {
                    other->Selected(false, notify);
                }
            }
        }
    }
    // Only selecting shows the bound page; unselecting leaves the tab layout as it is.
    if (selected) {
        ShowBoundPage();
    }
    Changed();
    if (notify) {
        SendNotify("selectchanged");
    }
}

void Option::ShowBoundPage() {
    if (bindTabName_.empty() || GetManager() == nullptr) {
        return;
    }
    // Nothing happens if the name finds no control, or finds one that is not a TabLayout.
    if (auto* tab = dynamic_cast<TabLayout*>(GetManager()->FindControl(bindTabName_))) {
        tab->SelectItem(bindTabIndex_);
    }
}

// Moves the option between the manager's group lists. Without a manager only the name changes, and
// SetManager registers it later.
void Option::SetGroup(std::string group) {
    if (group == group_) {
        return;
    }
    if (GetManager() != nullptr && !group_.empty()) {
        GetManager()->RemoveOptionFromGroup(group_, this);
    }
    group_ = std::move(group);
    if (GetManager() != nullptr && !group_.empty()) {
        GetManager()->AddOptionToGroup(group_, this);
    }
}

// Only records the binding; the page is shown the next time the option becomes selected.
void Option::BindTabLayout(std::string tabLayoutName, int index) {
    bindTabName_ = std::move(tabLayoutName);
    bindTabIndex_ = index;
}

bool Option::Activate() {
    if (!Button::Activate()) {
        return false;
    }
    // A radio button stays selected when clicked again; a check box toggles.
    if (!group_.empty()) {
        Selected(true);
    } else {
        Selected(!selected_);
    }
    return true;
}

// Hidden, disabled and mouse-disabled members are left out, so arrow moves and the Tab stop skip
// them.
std::vector<Option*> Option::UsableGroup() const {
    std::vector<Option*> members;
    const auto* group =
        GetManager() != nullptr && !group_.empty() ? GetManager()->GetOptionGroup(group_) : nullptr;
    if (group == nullptr) {
        return members;
    }
    for (Option* member : *group) {
        if (member->IsVisibleInTree() && member->IsEnabledInTree() && member->IsMouseEnabled()) {
            members.push_back(member);
        }
    }
    // Members join as their layouts are built, not always in the order they are shown.
    std::stable_sort(members.begin(), members.end(), [](const Option* a, const Option* b) {
        const Rect ra = a->GetPos();
        const Rect rb = b->GetPos();
        // Top to bottom, then left to right; stable_sort keeps joining order for members at the
        // same position.
        return ra.y != rb.y ? ra.y < rb.y : ra.x < rb.x;
    });
    return members;
}

bool Option::IsTabStop() const {
    // An option that is not a tab stop at all, or that has no group, answers as a plain button.
    if (!Button::IsTabStop() || group_.empty()) {
        return Button::IsTabStop();
    }
    const std::vector<Option*> members = UsableGroup();
    const auto selected =
        std::find_if(members.begin(), members.end(), [](Option* o) { return o->IsSelected(); });
    // Example: with A, B, C usable and B selected, only B is a stop; with none selected, only A
    // is. An option missing from a non-empty usable list, such as a disabled one, is not a stop,
    // but an empty list makes it one.
    if (selected != members.end()) {
        return *selected == this;
    }
    return members.empty() || members.front() == this;
}

void Option::DoEvent(UiEvent& event) {
    const bool arrow =
        event.key == kKeyLeft || event.key == kKeyRight || event.key == kKeyUp || event.key == kKeyDown;
    // Arrow keys in a group are consumed even when no move happens, for instance for a group's
    // only usable member.
    if (event.type == EventType::KeyDown && arrow && !group_.empty() && IsEnabledInTree() &&
        IsVisibleInTree()) {
        const std::vector<Option*> members = UsableGroup();
        const auto at = std::find(members.begin(), members.end(), this);
        if (at != members.end() && members.size() > 1) {
            const bool back = event.key == kKeyLeft || event.key == kKeyUp;
            const size_t n = members.size();
            const size_t index = static_cast<size_t>(at - members.begin());
            // Wraps around: with three members, Right from index 2 goes to 0 and Left from 0 goes
            // to 2. Activating the next member selects it, and Selected unselects this one.
            Option* next = members[back ? (index + n - 1) % n : (index + 1) % n];
            next->SetFocus();
            next->Activate();
        }
        return;
    }
    Button::DoEvent(event);
}

bool Option::AcceptsImageSlot(std::string_view slot) const {
    return slot == "selectedimage" || slot == "selectedhotimage" || slot == "selectedforeimage" ||
           slot == "selectedpushedimage" || Button::AcceptsImageSlot(slot);
}

bool Option::AcceptsLookState(std::string_view state) const {
    return state == "selected" || Button::AcceptsLookState(state);
}

LookState Option::GetLookState() const {
    LookState state = Button::GetLookState();
    state.selected = selected_;
    return state;
}

AttrResult Option::SetAttribute(std::string_view name, std::string_view value) {
    if (name == "group") {
        SetGroup(std::string(value));
    } else if (name == "selected") {
        auto v = attr::Bool(value);
        if (!v) {
            return AttrResult::BadValue;
        }
        // Set from the layout without "selectchanged".
        Selected(*v, false);
    } else if (name == "bindtablayoutname") {
        bindTabName_ = std::string(value);
    } else if (name == "bindtabindex") {
        auto v = attr::Int(value);
        // A negative index is rejected here, though BindTabLayout takes any value.
        if (!v || *v < 0) {
            return AttrResult::BadValue;
        }
        bindTabIndex_ = *v;
    } else if (name == "selectedtextcolor") {
        auto c = attr::Color(value);
        if (!c) {
            return AttrResult::BadValue;
        }
        selectedTextColor_ = *c;
    } else {
        return Button::SetAttribute(name, value);
    }
    return AttrResult::Ok;
}

void Option::SetManager(PaintManager* manager, Container* parent) {
    // The group moves before the base call, while GetManager still reports the manager being
    // replaced, so the option leaves that manager's list and joins the new one.
    if (manager != GetManager() && !group_.empty()) {
        if (GetManager() != nullptr) {
            GetManager()->RemoveOptionFromGroup(group_, this);
        }
        if (manager != nullptr) {
            manager->AddOptionToGroup(group_, this);
        }
    }
    Button::SetManager(manager, parent);
}

}  // namespace ui
