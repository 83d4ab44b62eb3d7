/*
 * Picks a control's background and border colours for its current state, and applies look
 * attributes read from the skin. Background and Border try the state colours in a fixed priority
 * and fall back to the control's normal colour when none is set. The kColours table links each
 * colour attribute name to its Look field and the state it needs; StateOf and Set both scan it, so
 * they agree on the names, with "borderround" handled separately in each.
 */
#include "ui/Look.h"

#include <array>
#include <initializer_list>

namespace ui {
namespace {

// Zero means "not set", so this returns the first set colour, or 0 when every one of them is
// unset.
uint32_t FirstSet(std::initializer_list<uint32_t> colours) {
    for (uint32_t c : colours) {
        if (c != 0) {
            return c;
        }
    }
    return 0;
}

// The colour attributes by name, with the state a control needs to take them.
struct ColourAttribute {
    std::string_view name;
    std::string_view state;
    // A pointer to member lets Set write any table entry's colour into this Look without a
    // separate branch per name.
    uint32_t Look::*field;
};

constexpr std::array<ColourAttribute, 9> kColours = {{
    {"bkcolor2", "", &Look::bkColor2},
    {"disabledbkcolor", "", &Look::disabledBkColor},
    {"focusbordercolor", "", &Look::focusBorderColor},
    {"hotbkcolor", "hot", &Look::hotBkColor},
    {"hotbordercolor", "hot", &Look::hotBorderColor},
    {"pushedbkcolor", "pushed", &Look::pushedBkColor},
    {"pushedbordercolor", "pushed", &Look::pushedBorderColor},
    {"selectedbkcolor", "selected", &Look::selectedBkColor},
    {"selectedbordercolor", "selected", &Look::selectedBorderColor},
}};

}  // namespace

Fill Look::Background(const LookState& s, uint32_t normal) const {
    uint32_t colour = 0;
    if (!s.enabled) {
        colour = disabledBkColor;
    } else if (s.pushed) {
        // Pressed and selected with no pushed colour falls back to the selected colour, then the
        // hot one; a pressed row that is not selected skips straight to hot.
        colour = FirstSet({pushedBkColor, s.selected ? selectedBkColor : 0, hotBkColor});
    } else if (s.selected) {
        colour = FirstSet({selectedBkColor, s.hot ? hotBkColor : 0});
    } else if (s.hot) {
        colour = hotBkColor;
    }
    if (colour != 0) {
        // A state colour fills solidly, with no gradient.
        return {colour, colour};
    }
    // The gradient needs both colours set: normal 0 gives {0,0}, so nothing is painted, and
    // bkColor2 0 gives a solid normal fill.
    return {normal, bkColor2 != 0 && normal != 0 ? bkColor2 : normal};
}

uint32_t Look::Border(const LookState& s, uint32_t normal) const {
    uint32_t colour = 0;
    if (!s.enabled) {
        // A disabled control gets no state border, so it shows its normal border colour.
        colour = 0;
    } else if (s.pushed) {
        colour = FirstSet({pushedBorderColor, s.selected ? selectedBorderColor : 0, hotBorderColor});
    } else if (s.selected) {
        colour = FirstSet({selectedBorderColor, s.hot ? hotBorderColor : 0});
    } else if (s.hot) {
        colour = hotBorderColor;
    }
    return colour != 0 ? colour : normal;
}

std::optional<std::string_view> Look::StateOf(std::string_view name) {
    if (name == "borderround") {
        // The empty state means any control may take the corner radius.
        return std::string_view();
    }
    for (const ColourAttribute& c : kColours) {
        if (c.name == name) {
            return c.state;
        }
    }
    return std::nullopt;
}

AttrResult Look::Set(std::string_view name, std::string_view value) {
    if (name == "borderround") {
        // One radius for both directions, or "x,y".
        if (auto both = attr::Int(value); both && *both >= 0) {
            round = {*both, *both};
            return AttrResult::Ok;
        }
        auto size = attr::SizeOf(value);
        if (!size || size->cx < 0 || size->cy < 0) {
            return AttrResult::BadValue;
        }
        round = *size;
        return AttrResult::Ok;
    }
    for (const ColourAttribute& c : kColours) {
        if (c.name == name) {
            auto colour = attr::Color(value);
            // On a bad colour the field keeps its previous value.
            if (!colour) {
                return AttrResult::BadValue;
            }
            this->*c.field = *colour;
            return AttrResult::Ok;
        }
    }
    // Returned for any name that is neither "borderround" nor in the table.
    return AttrResult::Unknown;
}

}  // namespace ui
