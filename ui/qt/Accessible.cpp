/*
 * Exposes the model's controls to Qt accessibility. InstallAccessibility registers Factory, which
 * gives each model view widget a ControlAccessible when it shows a control and a WindowAccessible
 * when it shows none. ControlAccessible reads role, name, state and value from the Control on
 * every call, and builds its parent and children from the model's tree, mapping each control to
 * its widget through the renderer. User actions go back into the model as focus, clicks or slider
 * steps. AccessibleNotifier keeps a snapshot per control and raises focus, name, value and state
 * events when a change report makes a snapshot differ.
 */
#include "ui/qt/Accessible.h"

#include <QAccessibleWidget>
#include <QWidget>

#include "ui/Accessibility.h"
#include "ui/Button.h"
#include "ui/Container.h"
#include "ui/List.h"
#include "ui/PaintManager.h"
#include "ui/Slider.h"
#include "ui/WindowBase.h"
#include "ui/qt/QtRenderer.h"

namespace ui::qt {
namespace {

QAccessible::Role ToQt(AccessRole role) {
    switch (role) {
        case AccessRole::Pane:
            return QAccessible::Pane;
        case AccessRole::Label:
            return QAccessible::StaticText;
        case AccessRole::Image:
            return QAccessible::Graphic;
        case AccessRole::PushButton:
            return QAccessible::Button;
        case AccessRole::CheckBox:
            return QAccessible::CheckBox;
        case AccessRole::RadioButton:
            return QAccessible::RadioButton;
        case AccessRole::PageTab:
            return QAccessible::PageTab;
        case AccessRole::Slider:
            return QAccessible::Slider;
        case AccessRole::ProgressBar:
            return QAccessible::ProgressBar;
        case AccessRole::Entry:
            return QAccessible::EditableText;
        case AccessRole::ComboBox:
            return QAccessible::ComboBox;
        case AccessRole::List:
            return QAccessible::List;
        case AccessRole::ListItem:
            return QAccessible::ListItem;
        case AccessRole::ColorChooser:
            return QAccessible::ColorChooser;
    }
    // Reached only for a value outside the listed enumerators; such a control reads as a plain
    // pane.
    return QAccessible::Pane;
}

QString Str(const std::string& text) {
    return QString::fromStdString(text);
}

// The widget a screen reader meets for a control: the editor over an edit, else the control's widget.
QWidget* ViewFor(const QtRenderer& renderer, const Control* control) {
    // An edit's editor widget stands in for the control, so a reader reaches the real text field.
    if (QWidget* editor = renderer.EditorWidgetFor(control)) {
        return editor;
    }
    return renderer.WidgetFor(control);
}

// The model's children that have a view, in tree order.
std::vector<QWidget*> ChildViews(const QtRenderer& renderer, const Control* control) {
    std::vector<QWidget*> views;
    // Only containers have children. The list is rebuilt from the model on each call, so it
    // follows adds and removals. Children without a widget are skipped in every caller alike, so
    // child, childCount and indexOfChild agree on indexes.
    if (const auto* container = dynamic_cast<const Container*>(control)) {
        for (int i = 0; i < container->GetCount(); ++i) {
            if (QWidget* view = ViewFor(renderer, container->GetItemAt(i))) {
                views.push_back(view);
            }
        }
    }
    return views;
}

QAccessibleInterface* ChildAt(const std::vector<QWidget*>& views, int x, int y) {
    for (auto it = views.rbegin(); it != views.rend(); ++it) {  // the last drawn lies on top
        QAccessibleInterface* child = QAccessible::queryAccessibleInterface(*it);
        // Hidden children are skipped, so a hit test falls through to what is visible below them.
        if (child != nullptr && !child->state().invisible && child->rect().contains(x, y)) {
            return child;
        }
    }
    return nullptr;
}

int IndexIn(const std::vector<QWidget*>& views, QAccessibleInterface* child) {
    if (child == nullptr) {
        return -1;
    }
    for (size_t i = 0; i < views.size(); ++i) {
        // Matched by the widget behind the interface; a child that is not among the views gives
        // -1.
        if (views[i] == child->object()) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// What the model says of a control's state, over what Qt says of its widget (shown, on screen).
QAccessible::State ModelState(const Control& c, QAccessible::State state) {
    const AccessRole role = AccessRoleOf(c);
    const PaintManager* manager = c.GetManager();
    // Disabled follows the whole ancestor chain, and focus is the manager's focus rather than Qt's
    // widget focus.
    state.disabled = !c.IsEnabledInTree();
    state.focusable = c.IsFocusable();
    state.focused = manager != nullptr && manager->GetFocus() == &c;
    if (const auto* option = dynamic_cast<const Option*>(&c)) {
        // An option used as a page tab reads as a selectable item; every other option reads as a
        // checkable box with its selection as the check.
        if (role == AccessRole::PageTab) {
            state.selectable = true;
            state.selected = option->IsSelected();
        } else {
            state.checkable = true;
            state.checked = option->IsSelected();
        }
    }
    if (const auto* item = dynamic_cast<const ListItem*>(&c)) {
        state.selectable = true;
        state.selected = item->IsSelected();
        // A closed combo's rows are out of sight: they show in its drop-down.
        if (const auto* combo = dynamic_cast<const Combo*>(c.GetParent());
            combo != nullptr && !combo->IsDropped()) {
            state.offscreen = true;
        }
    }
    if (const auto* combo = dynamic_cast<const Combo*>(&c)) {
        state.expandable = true;
        // Both expanded and collapsed are set, so the combo's open state reads correctly either
        // way.
        state.expanded = combo->IsDropped();
        state.collapsed = !combo->IsDropped();
    }
    return state;
}

// One control: role, name, state and value from the model; parent and children as in the model's tree;
// the actions a user has (press, toggle, a step up or down, the focus).
class ControlAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
  public:
    ControlAccessible(QWidget* widget, Control* control, QtRenderer& renderer)
        : QAccessibleWidget(widget), control_(control), renderer_(renderer) {}

    QAccessible::Role role() const override { return ToQt(AccessRoleOf(*control_)); }

    QString text(QAccessible::Text t) const override {
        switch (t) {
            case QAccessible::Name:
                return Str(AccessibleName(*control_));
            case QAccessible::Value:
                // A progress or slider gives its number and a combo gives its shown text; any
                // other control has no value.
                if (const auto* progress = dynamic_cast<const Progress*>(control_)) {
                    return QString::number(progress->GetValue());
                }
                return dynamic_cast<const Combo*>(control_) != nullptr ? Str(control_->GetText()) : QString();
            case QAccessible::Description: {
                const std::string tip = control_->GetToolTip();
                // A tooltip equal to the name is left out so a reader doesn't say it twice.
                return tip != AccessibleName(*control_) ? Str(tip) : QString();
            }
            default:
                return QAccessibleWidget::text(t);
        }
    }

    QAccessible::State state() const override { return ModelState(*control_, QAccessibleWidget::state()); }

    QAccessibleInterface* parent() const override {
        // Controls without a widget are skipped on the way up, so the parent is the nearest
        // ancestor that has one; above the root it is the renderer's host.
        for (const Control* c = control_->GetParent(); c != nullptr; c = c->GetParent()) {
            if (QWidget* view = renderer_.WidgetFor(c)) {
                return QAccessible::queryAccessibleInterface(view);
            }
        }
        return QAccessible::queryAccessibleInterface(renderer_.GetHost());
    }
    int childCount() const override { return static_cast<int>(ChildViews(renderer_, control_).size()); }
    QAccessibleInterface* child(int index) const override {
        const auto views = ChildViews(renderer_, control_);
        return index >= 0 && index < static_cast<int>(views.size())
                   ? QAccessible::queryAccessibleInterface(views[static_cast<size_t>(index)])
                   : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return IndexIn(ChildViews(renderer_, control_), const_cast<QAccessibleInterface*>(child));
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        return ChildAt(ChildViews(renderer_, control_), x, y);
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        // Slider derives from Progress, so both get the value interface; AsProgress relies on this
        // test.
        if (type == QAccessible::ValueInterface && dynamic_cast<Progress*>(control_) != nullptr) {
            return static_cast<QAccessibleValueInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }

    QStringList actionNames() const override {
        QStringList names;
        // A control the mouse cannot use (a light on the picture) offers nothing either.
        if (!control_->IsEnabledInTree() || !control_->IsVisibleInTree() || !control_->IsMouseEnabled()) {
            return names;
        }
        switch (AccessRoleOf(*control_)) {
            case AccessRole::PushButton:
            case AccessRole::RadioButton:
            case AccessRole::PageTab:
            case AccessRole::ListItem:
                names << pressAction();
                break;
            case AccessRole::CheckBox:
                names << toggleAction();
                break;
            case AccessRole::ComboBox:
                names << showMenuAction();
                break;
            case AccessRole::Slider:
                names << increaseAction() << decreaseAction();
                break;
            default:
                break;
        }
        if (control_->IsFocusable()) {
            // The focus action comes after the role's actions and is offered only for focusable
            // controls.
            names << setFocusAction();
        }
        return names;
    }

    void doAction(const QString& action) override {
        // Only actions valid in the current state run, so an action a reader remembered from
        // before the control was disabled does nothing.
        if (!actionNames().contains(action)) {
            return;
        }
        // Focus is checked first, so a slider's focus action is not taken as a step.
        if (action == setFocusAction()) {
            control_->SetFocus();
        } else if (auto* slider = dynamic_cast<Slider*>(control_)) {
            // With step 5 at value 20, increase passes 25 to SetValueAsUser, which snaps and
            // clamps it and sends "valuechanged" only when the value changes.
            const int step = action == increaseAction() ? slider->GetStep() : -slider->GetStep();
            slider->SetValueAsUser(slider->GetValue() + step);
        } else {
            control_->Click();  // as a user's click: the same notifications in the same order
        }
    }

    QVariant currentValue() const override { return AsProgress()->GetValue(); }
    void setCurrentValue(const QVariant& value) override {
        // Only an enabled slider takes a value; a plain progress bar stays read-only here.
        if (auto* slider = dynamic_cast<Slider*>(control_);
            slider != nullptr && control_->IsEnabledInTree()) {
            slider->SetValueAsUser(value.toInt());
        }
    }
    QVariant maximumValue() const override { return AsProgress()->GetMaxValue(); }
    QVariant minimumValue() const override { return AsProgress()->GetMinValue(); }
    QVariant minimumStepSize() const override {
        const auto* slider = dynamic_cast<const Slider*>(control_);
        // A progress bar has no step and reports 1.
        return slider != nullptr ? slider->GetStep() : 1;
    }

  private:
    // Only reached through the value interface, which interface_cast hands out for Progress
    // controls alone.
    const Progress* AsProgress() const { return static_cast<const Progress*>(control_); }

    Control* control_;
    QtRenderer& renderer_;
};

// A window's client area: the window itself to a screen reader (a dialog when it has an owner), holding
// the model's root.
class WindowAccessible : public QAccessibleWidget {
  public:
    WindowAccessible(QWidget* widget, QtRenderer& renderer)
        : QAccessibleWidget(widget, QAccessible::Window), renderer_(renderer) {}

    QAccessible::Role role() const override {
        const WindowBase* window = renderer_.GetWindow();
        // A window with an owner reads as a dialog.
        return window != nullptr && window->GetOwner() != nullptr ? QAccessible::Dialog : QAccessible::Window;
    }
    int childCount() const override { return static_cast<int>(Children().size()); }
    QAccessibleInterface* child(int index) const override {
        const auto views = Children();
        return index >= 0 && index < static_cast<int>(views.size())
                   ? QAccessible::queryAccessibleInterface(views[static_cast<size_t>(index)])
                   : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return IndexIn(Children(), const_cast<QAccessibleInterface*>(child));
    }
    QAccessibleInterface* childAt(int x, int y) const override { return ChildAt(Children(), x, y); }
    QAccessibleInterface* focusChild() const override {
        const Control* focus = renderer_.GetManager().GetFocus();
        // Follows the model's focus, including an edit's editor widget.
        QWidget* view = focus != nullptr ? ViewFor(renderer_, focus) : nullptr;
        return view != nullptr ? QAccessible::queryAccessibleInterface(view) : nullptr;
    }

  private:
    std::vector<QWidget*> Children() const {
        std::vector<QWidget*> views;
        // The window has a single child, the root control's view, or none when the root has no
        // widget.
        if (QWidget* root = ViewFor(renderer_, renderer_.GetManager().GetRoot())) {
            views.push_back(root);
        }
        return views;
    }

    QtRenderer& renderer_;
};

QAccessibleInterface* Factory(const QString& /*className*/, QObject* object) {
    auto* view = dynamic_cast<ModelView*>(object);
    auto* widget = qobject_cast<QWidget*>(object);
    // Widgets that are not model views get no interface from this factory.
    if (view == nullptr || widget == nullptr) {
        return nullptr;
    }
    // A view of a control gets a ControlAccessible; a view of no control is the window's client
    // area.
    if (Control* control = view->ViewedControl()) {
        return new ControlAccessible(widget, control, view->ViewRenderer());
    }
    return new WindowAccessible(widget, view->ViewRenderer());
}

int ValueOf(const Control& control) {
    const auto* progress = dynamic_cast<const Progress*>(&control);
    // Controls that are not progress bars count as 0, so only their names and states are compared.
    return progress != nullptr ? progress->GetValue() : 0;
}

}  // namespace

void InstallAccessibility() {
    // A function-local static runs the lambda once, so repeated calls install the factory only
    // once.
    static const bool installed = [] {
        QAccessible::installFactory(&Factory);
        return true;
    }();
    (void)installed;
}

void AccessibleNotifier::ControlChanged(Control* control) {
    // With no active accessibility client nothing is compared and no snapshot is kept.
    if (!QAccessible::isActive() || control == nullptr) {
        return;
    }
    const Control* focus = renderer_.GetManager().GetFocus();
    // Focus is checked on every change report, whichever control it names; a move to no control
    // clears focus_ without raising an event.
    if (focus != focus_) {
        focus_ = focus;
        if (QWidget* view = focus != nullptr ? ViewFor(renderer_, focus) : nullptr) {
            QAccessibleEvent event(view, QAccessible::Focus);
            QAccessible::updateAccessibility(&event);
        }
    }
    Compare(control);
    // A row is called by the labels inside it.
    if (Control* parent = control->GetParent();
        parent != nullptr && dynamic_cast<ListItem*>(parent) != nullptr) {
        Compare(parent);
    }
}

void AccessibleNotifier::Compare(Control* control) {
    QWidget* view = renderer_.WidgetFor(control);
    // A control without a widget has nothing to raise events on.
    if (view == nullptr || renderer_.EditorWidgetFor(control) != nullptr) {
        return;  // an editor tells its own changes
    }
    // The state is built over an empty QAccessible::State, so only the model's bits take part in
    // the comparison.
    Seen now{AccessibleName(*control), ModelState(*control, {}), ValueOf(*control)};
    // try_emplace stores the snapshot only when the control has none yet.
    auto [it, added] = seen_.try_emplace(control, now);
    if (added) {
        // Its first change seen here: a reader may hold its name from before (a language change).
        QAccessibleEvent event(view, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
        return;
    }
    Seen& before = it->second;
    if (now.name != before.name) {
        QAccessibleEvent event(view, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
    // A value counts only for progress controls, matching where interface_cast offers the value
    // interface.
    if (now.value != before.value && dynamic_cast<const Progress*>(control) != nullptr) {
        QAccessibleValueChangeEvent event(view, now.value);
        QAccessible::updateAccessibility(&event);
    }
    // A default State has every bit clear, so only the four bits set below mark what changed;
    // ticking a checkbox sets just checked.
    QAccessible::State changed;
    changed.disabled = now.state.disabled != before.state.disabled;
    changed.checked = now.state.checked != before.state.checked;
    changed.selected = now.state.selected != before.state.selected;
    changed.expanded = now.state.expanded != before.state.expanded;
    if (changed.disabled || changed.checked || changed.selected || changed.expanded) {
        QAccessibleStateChangeEvent event(view, changed);
        QAccessible::updateAccessibility(&event);
    }
    // The new snapshot becomes the base for the next comparison.
    before = std::move(now);
}

void AccessibleNotifier::ControlRemoving(const Control* control) {
    // Dropping the snapshot lets a new control at the same address start fresh with a NameChanged,
    // and clearing focus_ stops a removed control's pointer from being compared again.
    seen_.erase(control);
    if (focus_ == control) {
        focus_ = nullptr;
    }
}

}  // namespace ui::qt
