#pragma once

#include <cstdint>

namespace app {

// The program's one name: the instance message, the single-instance guard, the main window's caption
// and the notification-area tooltip.
inline constexpr const char* kInstanceName = "MouseSorvek";

inline constexpr const char* kSettingsForwardName = "{4695579F-999A-41d4-9FAF-EFFCE93EBF15}";
inline constexpr const char* kLightOwnerName = "{4695579F-999A-41d4-9FAF-EFFCE93EBF16}";
inline constexpr const char* kLightControlName = "{4695579F-999A-41d4-9FAF-EFFCE93EBF17}";

// The first thing start-up does: registers the instance message and writes its number as a diagnostic.
uint32_t RegisterInstanceMessage();

struct GuidMessages {
    uint32_t settingsForward = 0;
    uint32_t lightOwner = 0;
    uint32_t lightControl = 0;
};
// After the resources: the three messages shared with other programs, in this order.
GuidMessages RegisterGuidMessages();

}  // namespace app
