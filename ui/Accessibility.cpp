/*
 * Works out what a control is to a screen reader and what it is called. AccessRoleOf takes a
 * recognised "accrole" word from the control first and otherwise tests the control's concrete
 * kind. AccessibleName uses that role to decide whether the text may serve as the name. It then
 * falls back to the tooltip, then "accname", then the visible labels inside the control, and
 * finally a plain label next to it. The helpers only read the control tree and keep no state.
 */
#include "ui/Accessibility.h"

#include <array>
#include <utility>

#include "ui/Button.h"
#include "ui/ColorPalette.h"
#include "ui/Container.h"
#include "ui/Edit.h"
#include "ui/List.h"
#include "ui/Slider.h"

namespace ui {
namespace {

// AccessRoleNamed scans this table in order. The match is exact and case-sensitive, so "Button"
// names no role and the control falls back to its kind.
constexpr std::array<std::pair<std::string_view, AccessRole>, 14> kRoleWords = {{
    {"pane", AccessRole::Pane},
    {"label", AccessRole::Label},
    {"image", AccessRole::Image},
    {"button", AccessRole::PushButton},
    {"checkbox", AccessRole::CheckBox},
    {"radio", AccessRole::RadioButton},
    {"tab", AccessRole::PageTab},
    {"slider", AccessRole::Slider},
    {"progress", AccessRole::ProgressBar},
    {"entry", AccessRole::Entry},
    {"combo", AccessRole::ComboBox},
    {"list", AccessRole::List},
    {"listitem", AccessRole::ListItem},
    {"colorchooser", AccessRole::ColorChooser},
}};

// The order of the tests matters because kinds derive from one another. Option is tested before
// Button because Option derives from Button, and Button before Label because Button derives from
// Label. An option bound to a tab layout is a page tab even if it also has a group.
AccessRole KindRole(const Control& c) {
    if (const auto* option = dynamic_cast<const Option*>(&c)) {
        if (!option->GetBoundTabLayout().empty()) {
            return AccessRole::PageTab;
        }
        return option->GetGroup().empty() ? AccessRole::CheckBox : AccessRole::RadioButton;
    }
    if (dynamic_cast<const Button*>(&c) != nullptr) {
        return AccessRole::PushButton;
    }
    if (dynamic_cast<const Slider*>(&c) != nullptr) {
        return AccessRole::Slider;
    }
    if (dynamic_cast<const Progress*>(&c) != nullptr) {
        return AccessRole::ProgressBar;
    }
    if (dynamic_cast<const Edit*>(&c) != nullptr) {
        return AccessRole::Entry;
    }
    if (dynamic_cast<const Label*>(&c) != nullptr) {
        return AccessRole::Label;
    }
    if (dynamic_cast<const Combo*>(&c) != nullptr) {
        return AccessRole::ComboBox;
    }
    if (dynamic_cast<const List*>(&c) != nullptr) {
        return AccessRole::List;
    }
    if (dynamic_cast<const ListItem*>(&c) != nullptr) {
        return AccessRole::ListItem;
    }
    if (dynamic_cast<const ColorPalette*>(&c) != nullptr) {
        return AccessRole::ColorChooser;
    }
    // Only a non-container with a "bkimage" counts as an image, so a layout with a background
    // stays a pane.
    if (dynamic_cast<const Container*>(&c) == nullptr && !c.GetImage("bkimage").empty()) {
        return AccessRole::Image;
    }
    return AccessRole::Pane;
}

// The shown labels inside a row or composite button, in order, one blank apart.
void CollectLabels(const Control& control, std::string& out) {
    const auto* container = dynamic_cast<const Container*>(&control);
    if (container == nullptr) {
        return;
    }
    for (int i = 0; i < container->GetCount(); ++i) {
        const Control& child = *container->GetItemAt(i);
        if (!child.IsVisible()) {
            continue;
        }
        // An Edit is skipped so an entry's typed value never becomes part of a name. Any other
        // non-label child, nested layouts included, is searched recursively. Example: visible
        // labels "Open" and "" plus a nested box holding "file.txt" give "Open file.txt".
        if (dynamic_cast<const Label*>(&child) != nullptr && dynamic_cast<const Edit*>(&child) == nullptr) {
            const std::string text = child.GetText();
            if (!text.empty()) {
                out += out.empty() ? text : " " + text;
            }
        } else {
            CollectLabels(child, out);
        }
    }
}

// A label that names something rather than acting itself: buttons, progress bars and edits are
// rejected even where they are labels by type.
bool IsPlainLabel(const Control& c) {
    return dynamic_cast<const Label*>(&c) != nullptr && dynamic_cast<const Button*>(&c) == nullptr &&
           dynamic_cast<const Progress*>(&c) == nullptr && dynamic_cast<const Edit*>(&c) == nullptr;
}

// The label that names a control beside it, as a layout puts one: after a check box or radio button,
// before anything else. Only a direct neighbour counts.
std::string NeighbourLabel(const Control& control, AccessRole role) {
    const Container* parent = control.GetParent();
    if (parent == nullptr) {
        return {};
    }
    const int at = parent->GetItemIndex(&control);
    // Check boxes and radio buttons look rightward, everything else leftward. Hidden siblings are
    // skipped, but the first visible one decides. Example: a slider at index 3, with a hidden
    // label at 2 and a button at 1, stops at the button and gets "".
    const bool after = role == AccessRole::CheckBox || role == AccessRole::RadioButton;
    for (int i = after ? at + 1 : at - 1; i >= 0 && i < parent->GetCount(); i += after ? 1 : -1) {
        const Control& sibling = *parent->GetItemAt(i);
        if (!sibling.IsVisible()) {
            continue;
        }
        return IsPlainLabel(sibling) ? sibling.GetText() : std::string();
    }
    return {};
}

}  // namespace

std::optional<AccessRole> AccessRoleNamed(std::string_view word) {
    for (const auto& [name, role] : kRoleWords) {
        if (name == word) {
            return role;
        }
    }
    return std::nullopt;
}

AccessRole AccessRoleOf(const Control& control) {
    // An explicit word in the layout wins over the type. An unknown or empty word matches no table
    // entry and falls through to KindRole.
    if (auto role = AccessRoleNamed(control.GetAccRole())) {
        return *role;
    }
    return KindRole(control);
}

std::string AccessibleName(const Control& control) {
    const AccessRole role = AccessRoleOf(control);
    // For an entry or combo box the text is the current value, so it is passed over and the name
    // comes from the fallbacks.
    if (role != AccessRole::Entry && role != AccessRole::ComboBox) {
        if (std::string text = control.GetText(); !text.empty()) {
            return text;
        }
    }
    if (std::string tip = control.GetToolTip(); !tip.empty()) {
        return tip;
    }
    if (std::string name = control.GetAccName(); !name.empty()) {
        return name;
    }
    std::string labels;
    // Only controls that are pressed or chosen as a whole are named by the labels they contain.
    if (role == AccessRole::ListItem || role == AccessRole::PushButton || role == AccessRole::RadioButton ||
        role == AccessRole::CheckBox || role == AccessRole::PageTab) {
        CollectLabels(control, labels);
    }
    // A button's neighbour is another control's caption, not its name.
    if (labels.empty() && (IsOperable(role) || role == AccessRole::ProgressBar) &&
        role != AccessRole::ListItem && role != AccessRole::PushButton && role != AccessRole::PageTab) {
        // Reached only when no inner label was found, and only for operable roles and progress
        // bars other than list items, buttons and tabs. Sliders, entries, check boxes and radio
        // buttons are examples. A label, image or pane with no earlier name gets an empty string.
        labels = NeighbourLabel(control, role);
    }
    return labels;
}

// Decides which roles may take a neighbour's label in AccessibleName. Every role not listed here
// counts as operable.
bool IsOperable(AccessRole role) {
    switch (role) {
        case AccessRole::Pane:
        case AccessRole::Label:
        case AccessRole::Image:
        case AccessRole::ProgressBar:
            return false;
        default:
            return true;
    }
}

}  // namespace ui
