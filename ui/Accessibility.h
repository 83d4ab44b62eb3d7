#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ui {

class Control;

// What a control is to a screen reader. The renderer maps it onto the desktop's accessibility bus.
enum class AccessRole {
    Pane,  // a layout: holds other controls, does nothing itself
    Label,
    Image,
    PushButton,
    CheckBox,
    RadioButton,
    PageTab,
    Slider,
    ProgressBar,
    Entry,
    ComboBox,
    List,
    ListItem,
    ColorChooser,
};

// The role an "accrole" word names: pane, label, image, button, checkbox, radio, tab, slider, progress,
// entry, combo, list, listitem, colorchooser.
std::optional<AccessRole> AccessRoleNamed(std::string_view word);

// The layout's "accrole" where it gives one, else the control's kind: an option with a page to show is a
// tab, one in a group a radio button, else a check box; a plain control showing an image is an image.
AccessRole AccessRoleOf(const Control& control);

// The name in the current language: the text, else the tooltip, else "accname". Where the text is the
// value (an entry, a combo) it is not the name. A row or button made of other controls with none of
// these is called by the texts of the labels inside it; any other control a user operates by the label
// beside it (after a check box or radio button, before anything else).
std::string AccessibleName(const Control& control);

// Whether the user does something with the control (a press, a toggle, a choice, a value).
bool IsOperable(AccessRole role);

}  // namespace ui
