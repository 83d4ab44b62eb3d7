/*
 * Keeps the per-window state around one owned control tree: the root, layout size and DPI, focus,
 * timers, option groups, fonts, styles and listener lists. Controls report changes through the
 * Control* callbacks here, and those are passed on to the render observer when one is set. Timers
 * are armed on the event loop, keyed by control and id, and they come back through FireTimer
 * either as control events or to the window timer sink. Removing or destroying controls clears
 * focus and kills their timers, so no stale pointer is kept here.
 */
#include "ui/PaintManager.h"

#include <algorithm>
#include <functional>

#include "ui/Button.h"
#include "ui/Container.h"
#include "ui/EventLoop.h"
#include "ui/ResourceManager.h"

namespace ui {
namespace {

// Pre-order walk: the parent is visited before its children. Only Containers are descended into.
void ForEach(Control* control, const std::function<void(Control*)>& visit) {
    visit(control);
    if (auto* container = dynamic_cast<Container*>(control)) {
        for (int i = 0; i < container->GetCount(); ++i) {
            ForEach(container->GetItemAt(i), visit);
        }
    }
}

// Counts the control itself as inside, so a focused subtree root matches.
bool IsInside(const Control* control, const Control* ancestor) {
    for (const Control* c = control; c != nullptr; c = c->GetParent()) {
        if (c == ancestor) {
            return true;
        }
    }
    return false;
}

// An invisible control, or a point outside it, prunes the whole subtree. Children are tried before
// their container, and a child that refuses the mouse lets the search go on to its siblings and
// then to the container.
Control* HitTest(Control* control, Point point) {
    if (!control->IsVisible() || !control->GetPos().Contains(point)) {
        return nullptr;
    }
    if (auto* container = dynamic_cast<Container*>(control)) {
        // Later children are drawn on top; floating ones above the laid-out ones.
        for (bool floating : {true, false}) {
            for (int i = container->GetCount() - 1; i >= 0; --i) {
                Control* child = container->GetItemAt(i);
                if (child->IsFloat() != floating) {
                    continue;
                }
                if (Control* hit = HitTest(child, point)) {
                    return hit;
                }
            }
        }
    }
    return control->IsMouseEnabled() ? control : nullptr;
}

}  // namespace

PaintManager::PaintManager() = default;

// Timers and resources are still in place while the root's controls are destroyed. They are torn
// down only after that.
PaintManager::~PaintManager() {
    // The tree goes first: its controls still reach this manager while they are destroyed.
    if (root_ && observer_ != nullptr) {
        observer_->ControlRemoving(root_.get());
    }
    root_.reset();
    KillAllTimers();
    SetResources(nullptr);
}

// Passing the current manager again detaches it and attaches it again.
void PaintManager::SetResources(ResourceManager* resources) {
    if (resources_ != nullptr) {
        resources_->Detach(this);
    }
    resources_ = resources;
    if (resources_ != nullptr) {
        resources_->Attach(this);
    }
}

// Any old root is detached and then destroyed, because the returned pointer is dropped. The
// observer sees the new root added with a null parent.
Control* PaintManager::AttachRoot(std::unique_ptr<Control> root) {
    if (root_) {
        DetachRoot();
    }
    root_ = std::move(root);
    if (root_) {
        root_->SetManager(this, nullptr);
        if (observer_ != nullptr) {
            observer_->ControlAdded(nullptr, root_.get());
        }
    }
    needLayout_ = true;
    return root_.get();
}

// ControlRemoving clears any focus inside the tree and kills every timer in it before ownership
// goes back to the caller.
std::unique_ptr<Control> PaintManager::DetachRoot() {
    if (!root_) {
        return nullptr;
    }
    ControlRemoving(root_.get());
    root_->SetManager(nullptr, nullptr);
    return std::move(root_);
}

// The name must match exactly, case included. An empty name finds nothing, so unnamed controls
// never match.
Control* PaintManager::FindControl(std::string_view name) const {
    if (!root_ || name.empty()) {
        return nullptr;
    }
    if (root_->GetName() == name) {
        return root_.get();
    }
    return FindSubControl(root_.get(), name);
}

Control* PaintManager::FindSubControl(const Control* parent, std::string_view name) {
    auto* container = dynamic_cast<const Container*>(parent);
    return container != nullptr ? container->FindSubControl(name) : nullptr;
}

// The index is written without padding: ("DPI_slider_", 3) gives "DPI_slider_3", so a control
// named "DPI_slider_03" is not found.
Control* PaintManager::FindIndexedControl(std::string_view prefix, int index) const {
    return FindControl(std::string(prefix) + std::to_string(index));
}

Control* PaintManager::FindControlAt(Point point) const {
    if (!root_) {
        return nullptr;
    }
    (void)root_->GetPos();
    return HitTest(root_.get(), point);
}

// An unchanged size leaves the layout flag alone.
void PaintManager::SetClientSize(Size size) {
    if (size != clientSize_) {
        clientSize_ = size;
        needLayout_ = true;
    }
}

// needLayout_ is cleared before laying out, so a NeedUpdate raised during SetPos stays set for the
// next pass. The guard stops a nested UpdateLayout, and the observer hears only after the guard is
// down.
void PaintManager::UpdateLayout() {
    if (inLayout_) {
        return;
    }
    inLayout_ = true;
    needLayout_ = false;
    if (root_) {
        root_->SetPos({0, 0, clientSize_.cx, clientSize_.cy});
    }
    inLayout_ = false;
    if (observer_ != nullptr) {
        observer_->LayoutUpdated();
    }
}

// Zero or negative values are ignored. Scale reads dpi_, so sizes change only at the next layout.
void PaintManager::SetDpi(int dpi) {
    if (dpi <= 0 || dpi == dpi_) {
        return;
    }
    dpi_ = dpi;
    needLayout_ = true;
}

// Duplicates are ignored. Listeners are notified in the order they were added.
void PaintManager::AddNotifier(INotifyListener* listener) {
    if (std::find(notifiers_.begin(), notifiers_.end(), listener) == notifiers_.end()) {
        notifiers_.push_back(listener);
    }
}

void PaintManager::RemoveNotifier(INotifyListener* listener) {
    std::erase(notifiers_, listener);
}

// Returns 0 when no event loop is set, so event times are 0 then.
uint64_t PaintManager::Now() const {
    return loop_ != nullptr ? loop_->NowMs() : 0;
}

// Only a real change reaches the listeners.
void PaintManager::SetOnScreen(bool onScreen) {
    if (onScreen == onScreen_) {
        return;
    }
    onScreen_ = onScreen;
    // A listener may remove itself or another while handling; go over a copy and skip the removed.
    const std::vector<IOnScreenListener*> listeners = onScreenListeners_;
    for (IOnScreenListener* listener : listeners) {
        if (std::ranges::find(onScreenListeners_, listener) != onScreenListeners_.end()) {
            listener->OnScreenChanged(onScreen);
        }
    }
}

void PaintManager::AddOnScreenListener(IOnScreenListener* listener) {
    if (std::ranges::find(onScreenListeners_, listener) == onScreenListeners_.end()) {
        onScreenListeners_.push_back(listener);
    }
}

void PaintManager::RemoveOnScreenListener(IOnScreenListener* listener) {
    std::erase(onScreenListeners_, listener);
}

// The time is taken once, and every listener gets the same Notification.
void PaintManager::SendNotify(Control* sender, std::string type, uintptr_t wParam, intptr_t lParam) {
    Notification n{std::move(type), sender, wParam, lParam, Now()};
    // A listener may remove itself or another while handling; go over a copy and skip the removed.
    const std::vector<INotifyListener*> listeners = notifiers_;
    for (INotifyListener* listener : listeners) {
        if (std::find(notifiers_.begin(), notifiers_.end(), listener) != notifiers_.end()) {
            listener->Notify(n);
        }
    }
}

// Without a loop nothing is recorded and the call returns false. Re-arming stops the old loop
// timer first, so each key has at most one. The callback holds this, so every timer is stopped
// before the manager goes, as the destructor does.
bool PaintManager::SetTimer(Control* control, uintptr_t id, uint32_t elapseMs) {
    if (loop_ == nullptr) {
        return false;
    }
    const TimerKey key{control, id};
    if (auto it = timers_.find(key); it != timers_.end()) {
        loop_->StopTimer(it->second);
    }
    timers_[key] = loop_->StartTimer(elapseMs, [this, key] { FireTimer(key); });
    return true;
}

// A null control means a window timer; it is dropped when no sink is set.
void PaintManager::FireTimer(TimerKey key) {
    if (key.control == nullptr) {
        if (windowTimerSink_ != nullptr) {
            windowTimerSink_->OnWindowTimer(key.id);
        }
        return;
    }
    UiEvent event{EventType::Timer, {}, 0, 0, key.id, 0, Now()};
    key.control->DoEvent(event);
}

// An unknown key does nothing. The entry is erased even without a loop.
void PaintManager::KillTimer(Control* control, uintptr_t id) {
    auto it = timers_.find({control, id});
    if (it == timers_.end()) {
        return;
    }
    if (loop_ != nullptr) {
        loop_->StopTimer(it->second);
    }
    timers_.erase(it);
}

// erase returns the next iterator, so the loop does not advance past an erased entry.
void PaintManager::KillTimers(Control* control) {
    for (auto it = timers_.begin(); it != timers_.end();) {
        if (it->first.control == control) {
            if (loop_ != nullptr) {
                loop_->StopTimer(it->second);
            }
            it = timers_.erase(it);
        } else {
            ++it;
        }
    }
}

void PaintManager::KillAllTimers() {
    for (const auto& [key, loopTimer] : timers_) {
        if (loop_ != nullptr) {
            loop_->StopTimer(loopTimer);
        }
    }
    timers_.clear();
}

bool PaintManager::HasTimer(Control* control, uintptr_t id) const {
    return timers_.count({control, id}) != 0;
}

// focus_ changes before any event, so the handlers already see the new focus.
void PaintManager::SetFocus(Control* control) {
    if (control == focus_) {
        return;
    }
    Control* old = focus_;
    focus_ = control;
    // Both repaint: the focus shows (focused image, focus ring).
    for (Control* c : {old, control}) {
        if (c != nullptr) {
            ControlChanged(c);
        }
    }
    if (old != nullptr) {
        UiEvent event{EventType::KillFocus, {}, 0, 0, 0, 0, Now()};
        old->DoEvent(event);
    }
    // The killfocus handler may have moved the focus on already.
    if (control != nullptr && focus_ == control) {
        UiEvent event{EventType::SetFocus, {}, 0, 0, 0, 0, Now()};
        control->DoEvent(event);
    }
}

// Hidden or disabled controls prune their whole subtree. Controls that are not tab stops still sit
// in the order, so the walk can start from them.
Control* PaintManager::MoveFocus(bool backwards) {
    // Every focusable control in tree order, so that the walk goes on from a focused control that is no
    // stop of its own (an option of a group reached with the arrows, a row's list).
    std::vector<Control*> order;
    auto collect = [&](auto& self, Control* control) -> void {
        if (control == nullptr || !control->IsVisible() || !control->IsEnabled()) {
            return;
        }
        if (control->IsFocusable()) {
            order.push_back(control);
        }
        if (auto* container = dynamic_cast<Container*>(control)) {
            for (int i = 0; i < container->GetCount(); ++i) {
                self(self, container->GetItemAt(i));
            }
        }
    };
    collect(collect, root_.get());
    const size_t n = order.size();
    if (n == 0) {
        return nullptr;
    }
    const auto at = std::find(order.begin(), order.end(), focus_);
    // With no focus in the list, the start makes the first step land on index 0 forward or on n-1
    // backwards. For example, n=3 forward gives (2+1)%3=0.
    size_t next = at == order.end() ? (backwards ? n : n - 1) : static_cast<size_t>(at - order.begin());
    // Tries n steps, so the focused control itself is picked last when it is the only tab stop;
    // SetFocus then does nothing.
    for (size_t tried = 0; tried < n; ++tried) {
        next = backwards ? (next + n - 1) % n : (next + 1) % n;
        if (order[next]->IsTabStop()) {
            SetFocus(order[next]);
            return order[next];
        }
    }
    return nullptr;
}

// The group is created on first use. The same option is added only once.
void PaintManager::AddOptionToGroup(std::string_view group, Option* option) {
    auto& members = groups_[std::string(group)];
    if (std::find(members.begin(), members.end(), option) == members.end()) {
        members.push_back(option);
    }
}

// An emptied group is erased, so GetOptionGroup returns null for it.
void PaintManager::RemoveOptionFromGroup(std::string_view group, Option* option) {
    auto it = groups_.find(group);
    if (it != groups_.end()) {
        std::erase(it->second, option);
        if (it->second.empty()) {
            groups_.erase(it);
        }
    }
}

const std::vector<Option*>* PaintManager::GetOptionGroup(std::string_view group) const {
    auto it = groups_.find(group);
    return it == groups_.end() ? nullptr : &it->second;
}

void PaintManager::AddFont(int id, FontInfo font) {
    fonts_[id] = std::move(font);
}

void PaintManager::RemoveAllFonts() {
    fonts_.clear();
}

// Unknown ids fall back to the default font. The pointer stays valid until RemoveAllFonts, and
// AddFont with the same id changes what it points to.
const FontInfo* PaintManager::GetFont(int id) const {
    auto it = fonts_.find(id);
    return it == fonts_.end() ? &defaultFont_ : &it->second;
}

// The same name replaces the earlier attribute list.
void PaintManager::AddStyle(std::string name, AttributeList attributes) {
    styles_[std::move(name)] = std::move(attributes);
}

const AttributeList* PaintManager::GetStyle(std::string_view name) const {
    auto it = styles_.find(name);
    return it == styles_.end() ? nullptr : &it->second;
}

void PaintManager::AddDefaultAttributes(std::string className, AttributeList attributes) {
    defaults_[std::move(className)] = std::move(attributes);
}

const AttributeList* PaintManager::GetDefaultAttributes(std::string_view className) const {
    auto it = defaults_.find(className);
    return it == defaults_.end() ? nullptr : &it->second;
}

// Only controls with a resource text or an accessible name are reported as changed, and only when
// there is an observer.
void PaintManager::ReloadTexts() {
    if (!root_) {
        return;
    }
    ForEach(root_.get(), [this](Control* c) {
        // A screen reader's name may be a translated text too.
        if ((c->IsResourceText() || !c->GetRawAccName().empty()) && observer_ != nullptr) {
            observer_->ControlChanged(c);
        }
    });
    needLayout_ = true;  // a renderer may size text-bound controls anew
}

void PaintManager::ControlChanged(Control* control) {
    if (observer_ != nullptr) {
        observer_->ControlChanged(control);
    }
}

void PaintManager::ControlInvalidated(Control* control) {
    if (observer_ != nullptr) {
        observer_->ControlInvalidated(control);
    }
}

void PaintManager::ControlAdded(Control* parent, Control* child) {
    if (observer_ != nullptr) {
        observer_->ControlAdded(parent, child);
    }
}

// The observer hears first, while the subtree is still whole. Focus inside the subtree is dropped
// without events, and timers are killed for every control in it.
void PaintManager::ControlRemoving(Control* control) {
    if (observer_ != nullptr) {
        observer_->ControlRemoving(control);
    }
    if (focus_ != nullptr && IsInside(focus_, control)) {
        focus_ = nullptr;  // no killfocus: the control is leaving
    }
    ForEach(control, [this](Control* c) { KillTimers(c); });
}

// Unlike ControlRemoving, this covers only the control itself, not its children.
void PaintManager::ControlDestroyed(Control* control) {
    KillTimers(control);
    if (focus_ == control) {
        focus_ = nullptr;
    }
}

}  // namespace ui
