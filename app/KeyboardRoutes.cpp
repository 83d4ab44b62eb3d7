// The keyboard's system page routes of DeviceRoutes: each change is saved at once; the polling rate and
// the flags also reach the keyboard, the repeat values the desktop.
#include "app/DeviceRoutes.h"
#include "devices/KeyboardDevice.h"
#include "ui/Button.h"
#include "ui/Slider.h"

namespace app {

namespace {

constexpr const char* kNotWritten = "message_text_31";

bool IsSelected(const ui::Control* control) {
    const auto* option = dynamic_cast<const ui::Option*>(control);
    return option != nullptr && option->IsSelected();
}

}  // namespace

CHalvenorKeyboardDevice* DeviceRoutes::Keyboard(Context& c) {
    return dynamic_cast<CHalvenorKeyboardDevice*>(&c.device);
}

void DeviceRoutes::KeyboardWritten(Context& c, bool written) {
    if (!written) {
        c.routes.host_.Inform(kNotWritten, true);
    }
}

void DeviceRoutes::RepeatDelay(Context& c) {
    // The group also reports the option that lost its selection.
    if (CHalvenorKeyboardDevice* keyboard = Keyboard(c);
        keyboard != nullptr && IsSelected(c.notification.sender)) {
        keyboard->ApplyRepeatDelay(c.index);
    }
}

void DeviceRoutes::RepeatRate(Context& c) {
    const auto* slider = dynamic_cast<const ui::Progress*>(c.notification.sender);
    if (CHalvenorKeyboardDevice* keyboard = Keyboard(c); keyboard != nullptr && slider != nullptr) {
        keyboard->ApplyRepeatRate(slider->GetValue());
    }
}

void DeviceRoutes::ResetRepeat(Context& c) {
    if (CHalvenorKeyboardDevice* keyboard = Keyboard(c)) {
        keyboard->ResetRepeat();
    }
}

void DeviceRoutes::KeyboardFlag(Context& c) {
    if (CHalvenorKeyboardDevice* keyboard = Keyboard(c)) {
        KeyboardWritten(
            c, keyboard->ApplyFlag(c.notification.sender->GetName(), IsSelected(c.notification.sender)));
    }
}

}  // namespace app
