#include "devices/DeviceControls.h"

#include "devices/MouseDevice.h"

namespace devices {

std::unique_ptr<ui::Control> CreateDeviceControl(std::string_view element) {
    if (element == "HalvenorMouseDevice") {
        return std::make_unique<CHalvenorMouseDevice>();
    }
    return nullptr;
}

}  // namespace devices
