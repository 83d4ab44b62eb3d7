/*
 * Registers the program's named messages with the UI message registry and returns the numbers it
 * hands out; the instance message's number is also written as a diagnostic, but only when
 * diagnostics are enabled.
 */
#include "app/StartupMessages.h"

#include <fmt/format.h>

#include "platform/Diagnostics.h"
#include "ui/Messages.h"

namespace app {

uint32_t RegisterInstanceMessage() {
    const uint32_t message = ui::MessageRegistry::Register(kInstanceName);
    if (diag::Enabled()) {
        diag::Write(fmt::format("软件标示：{}", message));
    }
    return message;
}

GuidMessages RegisterGuidMessages() {
    GuidMessages messages;
    messages.settingsForward = ui::MessageRegistry::Register(kSettingsForwardName);
    messages.lightOwner = ui::MessageRegistry::Register(kLightOwnerName);
    messages.lightControl = ui::MessageRegistry::Register(kLightControlName);
    return messages;
}

}  // namespace app
