#pragma once

#include <memory>
#include <string_view>

#include "ui/Control.h"

namespace panels {

// Registers every custom control with the toolkit's control factory under its element name; true when
// all were registered (a name already taken keeps its first creator).
bool RegisterCustomControls();
// The same controls for a window's builder callback; null for any other name.
std::unique_ptr<ui::Control> CreateCustomControl(std::string_view elementName);

}  // namespace panels
