#pragma once

#include <memory>
#include <string_view>

#include "ui/Control.h"

namespace devices {

// The device object a layout element stands for ("HalvenorMouseDevice"), for the window's builder
// callback; nullptr for any other element. The window gives it its bus and configuration afterwards.
std::unique_ptr<ui::Control> CreateDeviceControl(std::string_view element);

}  // namespace devices
