/*
 * Maps a layout element's class name to a new mouse device or keyboard device control; any other
 * name gives nullptr.
 */
#include "devices/DeviceControls.h"

#include "devices/KeyboardDevice.h"
#include "devices/MouseDevice.h"

namespace devices {

std::unique_ptr<ui::Control> CreateDeviceControl(std::string_view element) {
    if (element == "HalvenorMouseDevice") {
        return std::make_unique<CHalvenorMouseDevice>();
    }
    if (element == "HalvenorKeyboardDevice") {
        return std::make_unique<CHalvenorKeyboardDevice>();
    }
    return nullptr;
}

}  // namespace devices
