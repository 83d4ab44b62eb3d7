#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ui {

// Repeated controls are named prefix + decimal index ("DPI_slider_3"); routing compares the prefix
// without regard to case.
struct IndexedName {
    std::string prefix;
    int index = 0;
};

// Splits the trailing decimal digits off a name: "DPI_slider_3" -> {"DPI_slider_", 3}. Nothing when the
// name has no trailing digits, is only digits, or the index does not fit an int.
std::optional<IndexedName> SplitIndexedName(std::string_view name);

// The index when name is prefix (any case) followed by one or more decimal digits and nothing else.
std::optional<int> MatchIndexedName(std::string_view name, std::string_view prefix);

}  // namespace ui
