// The lighting panel's routes of DeviceRoutes: every edit is read back from the panel as a whole, so
// the picture, the profile and the mouse get what the panel shows.
#include "app/DeviceRoutes.h"
#include "devices/KeyboardDevice.h"
#include "devices/MouseDevice.h"
#include "panels/LightControlUI.h"
#include "ui/Button.h"

namespace app {

namespace {

constexpr const char* kLightNotWritten = "message_text_31";

CLightControlUI* Panel(CHalvenorUSBDevice& device) {
    return dynamic_cast<CLightControlUI*>(device.FindControlByClass("LightControl"));
}

}  // namespace

void DeviceRoutes::ApplyLight(Context& c, bool keep) {
    bool written = true;
    if (auto* mouse = dynamic_cast<CHalvenorMouseDevice*>(&c.device)) {
        written = mouse->ApplyLightPanel(keep);
    } else if (auto* keyboard = dynamic_cast<CHalvenorKeyboardDevice*>(&c.device)) {
        written = keyboard->ApplyLightPanel(keep);
    }
    if (!written && keep) {
        host_.Inform(kLightNotWritten, true);
    }
}

void DeviceRoutes::LightModePicked(Context& c) {
    if (CLightControlUI* panel = Panel(c.device); panel != nullptr && panel->GetLightMode() >= 0) {
        panel->SelectLightMode(panel->GetLightMode());  // the custom effect is no longer chosen
        c.routes.ApplyLight(c, true);
    }
}

void DeviceRoutes::CustomLightPicked(Context& c) {
    CLightControlUI* panel = Panel(c.device);
    if (panel == nullptr || panel->GetCustomLight() < 0 || panel->FirstCustomMode() < 0) {
        return;  // the keyboard's colour sets are its own panels'
    }
    panel->SelectLightMode(panel->FirstCustomMode() + panel->GetCustomLight());
    c.routes.ApplyLight(c, true);
}

void DeviceRoutes::LightOptionChanged(Context& c) {
    // The pair reports the option that lost its selection as well.
    const auto* option = dynamic_cast<const ui::Option*>(c.notification.sender);
    if (option != nullptr && option->IsSelected()) {
        c.routes.ApplyLight(c, true);
    }
}

void DeviceRoutes::LightSliderMoving(Context& c) {
    c.routes.ApplyLight(c, false);
}

void DeviceRoutes::LightChanged(Context& c) {
    c.routes.ApplyLight(c, true);
}

void DeviceRoutes::PresetColorPicked(Context& c) {
    if (CLightControlUI* panel = Panel(c.device)) {
        const uint32_t colour = panel->GetPresetColor(c.index);
        if (colour != 0) {
            panel->SetPaletteColor(colour);
            c.routes.ApplyLight(c, true);
        }
    }
}

void DeviceRoutes::PaletteColorMoving(Context& c) {
    if (CLightControlUI* panel = Panel(c.device)) {
        panel->SetPaletteColor(panel->GetPaletteColor());  // the entries follow the pointer
        c.routes.ApplyLight(c, false);
    }
}

void DeviceRoutes::PaletteColorPicked(Context& c) {
    if (CLightControlUI* panel = Panel(c.device)) {
        panel->SetPaletteColor(panel->GetPaletteColor());
        c.routes.ApplyLight(c, true);
    }
}

void DeviceRoutes::ColorComponentTyped(Context& c) {
    CLightControlUI* panel = Panel(c.device);
    if (panel == nullptr) {
        return;
    }
    const std::string& name = c.notification.sender->GetName();
    const int component = name.back() == 'R' || name.back() == 'r'   ? 0
                          : name.back() == 'G' || name.back() == 'g' ? 1
                                                                     : 2;
    const uint32_t before = panel->GetPaletteColor();
    // Leaving an entry that was not changed sends nothing.
    if (panel->TakeComponentEdit(component) != before) {
        c.routes.ApplyLight(c, true);
    }
}

void DeviceRoutes::HexColorTyped(Context& c) {
    CLightControlUI* panel = Panel(c.device);
    if (panel == nullptr) {
        return;
    }
    const uint32_t before = panel->GetPaletteColor();
    if (panel->TakeHexEdit() && panel->GetPaletteColor() != before) {
        c.routes.ApplyLight(c, true);
    }
}

}  // namespace app
