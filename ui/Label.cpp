/*
 * Reads Label's own attributes and hands every other name to Control::SetAttribute.
 */
#include "ui/Label.h"

namespace ui {

AttrResult Label::SetAttribute(std::string_view name, std::string_view value) {
    if (name == "textpadding") {
        auto e = attr::EdgesOf(value);
        if (!e) {
            return AttrResult::BadValue;
        }
        textPadding_ = *e;
    } else if (name == "multiline" || name == "endellipsis") {
        auto v = attr::Bool(value);
        if (!v) {
            return AttrResult::BadValue;
        }
        (name == "multiline" ? multiLine_ : endEllipsis_) = *v;
    } else if (name == "disabledtextcolor") {
        auto c = attr::Color(value);
        if (!c) {
            return AttrResult::BadValue;
        }
        disabledTextColor_ = *c;
    } else {
        // Names Label does not know return Control's result directly, and a bad value returns
        // earlier, so Changed() runs only after a Label attribute was set.
        return Control::SetAttribute(name, value);
    }
    Changed();
    return AttrResult::Ok;
}

}  // namespace ui
