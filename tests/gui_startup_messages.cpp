// The messages the program shares with the input hook and with other programs: registered in a fixed
// order, the hook's before main runs, the instance message's number written as a diagnostic.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/HookMessages.h"
#include "app/StartupMessages.h"
#include "platform/Diagnostics.h"
#include "ui/Messages.h"

namespace {

// The list holds 20 entries. The entry at index 18 is another name for the same number as index
// 14, which gives 19 distinct values. The ascending check skips index 18 because that number
// repeats an earlier one.
TEST(StartupMessagesTest, HookMessagesThenInstanceThenTheSharedOnesInOrder) {
    const std::vector<uint32_t> hooks = {
        WM_HOOK_KEY_SINGLEKEY_MSG,       WM_HOOK_KEY_HITKEY_MSG,        WM_HOOK_KEY_KBMACRO_MSG,
        WM_HOOK_KEY_MSMACRO_MSG,         WM_HOOK_KEY_KBMACROSINGLE_MSG, WM_HOOK_KEY_KBMACROPREVIOUS_MSG,
        WM_HOOK_KEY_KBMACROLATER_MSG,    WM_HOOK_MOU_SINGLEKEY_MSG,     WM_HOOK_MOU_HITKEY_MSG,
        WM_HOOK_MOU_KBMACRO_MSG,         WM_HOOK_MOU_MSMACRO_MSG,       WM_HOOK_KEY_MSMACROSINGLE_MSG,
        WM_HOOK_KEY_MSMACROPREVIOUS_MSG, WM_HOOK_KEY_MSMACROLATER_MSG,  UWM_MOUSERBUTTONDOWN_USER_MSG,
        UWM_MOUSELBUTTONUP_USER_MSG,     UWM_MOUSELBUTTONDOWN_USER_MSG, UWM_MOUSERBUTTONUP_USER_MSG,
        UWM_MOUSERBUTTONDOWN_USER_MSG2,  UWM_MOUSEMOVE_USER_MSG};
    // Nineteen names, the repeated one with one number; each new name after the one before.
    EXPECT_EQ(UWM_MOUSERBUTTONDOWN_USER_MSG2, UWM_MOUSERBUTTONDOWN_USER_MSG);
    EXPECT_EQ(std::set<uint32_t>(hooks.begin(), hooks.end()).size(), 19u);
    uint32_t last = 0;
    for (size_t i = 0; i < hooks.size(); ++i) {
        EXPECT_GE(hooks[i], ui::kMsgRegisteredFirst) << i;
        if (i != 18) {
            EXPECT_GT(hooks[i], last) << i;
            last = hooks[i];
        }
    }
    EXPECT_EQ(ui::MessageRegistry::Find("WM_HOOK_KEY_MSMACRO_MSG"), WM_HOOK_KEY_MSMACRO_MSG);

    // The diagnostic target points at a per-process log only around the registration and is then
    // cleared. The log must hold exactly the one line with the instance message's number.
    const auto log = std::filesystem::path(testing::TempDir()) / ("startup_diag_" + std::to_string(getpid()));
    std::filesystem::remove(log);
    diag::SetTarget(log.string());
    const uint32_t instance = app::RegisterInstanceMessage();
    diag::SetTarget("");
    EXPECT_GT(instance, last);
    EXPECT_EQ(ui::MessageRegistry::Find(app::kInstanceName), instance);
    std::stringstream text;
    text << std::ifstream(log).rdbuf();
    EXPECT_EQ(text.str(), "软件标示：" + std::to_string(instance) + "\n");

    // The three shared messages are registered after the instance message, each with a larger
    // number than the one before. The last one is found again under its brace-wrapped name.
    const app::GuidMessages shared = app::RegisterGuidMessages();
    EXPECT_GT(shared.settingsForward, instance);
    EXPECT_GT(shared.lightOwner, shared.settingsForward);
    EXPECT_GT(shared.lightControl, shared.lightOwner);
    EXPECT_EQ(ui::MessageRegistry::Find("{4695579f-999a-41d4-9faf-effce93ebf17}"), shared.lightControl);
}

}  // namespace
