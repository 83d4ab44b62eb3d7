#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ui {

// Window messages with fixed numbers. The system's own numbers are kept so messages from other
// processes and the program's own tables read the same.
inline constexpr uint32_t kMsgDestroy = 0x0002;
inline constexpr uint32_t kMsgSize = 0x0005;
inline constexpr uint32_t kMsgActivate = 0x0006;
inline constexpr uint32_t kMsgClose = 0x0010;
inline constexpr uint32_t kMsgKeyDown = 0x0100;
inline constexpr uint32_t kMsgSysKeyDown = 0x0104;
inline constexpr uint32_t kMsgTimer = 0x0113;
inline constexpr uint32_t kMsgMouseHover = 0x02A1;
inline constexpr uint32_t kMsgMouseLeave = 0x02A3;
inline constexpr uint32_t kMsgDisplayChange = 0x007E;
inline constexpr uint32_t kMsgPowerBroadcast = 0x0218;
inline constexpr uint32_t kMsgDpiChanged = 0x02E0;
inline constexpr uint32_t kMsgUser = 0x0400;
inline constexpr uint32_t kMsgTrayIcon = kMsgUser + 1;
inline constexpr uint32_t kMsgMenuClick = kMsgUser + 121;

// The program's own: 0xC00-0xC16 to the main window, 0xD00 and 0xD01 from devices.
inline constexpr uint32_t kMsgAppFirst = 0x0C00;
inline constexpr uint32_t kMsgAppLast = 0x0C16;
inline constexpr uint32_t kMsgDeviceFirst = 0x0D00;
inline constexpr uint32_t kMsgDeviceLast = 0x0D01;

// Registered messages: numbers from kMsgRegisteredFirst up, in registration order.
inline constexpr uint32_t kMsgRegisteredFirst = 0xC000;
inline constexpr uint32_t kMsgRegisteredLast = 0xFFFF;

// The process-wide table of registered message names: the same name gives the same number on every
// thread for the life of the process. Names compare without regard to case, as the system's do.
class MessageRegistry {
  public:
    // 0 when the name is empty or the range is used up.
    static uint32_t Register(std::string_view name);
    static std::optional<uint32_t> Find(std::string_view name);
    static std::optional<std::string> NameOf(uint32_t message);
};

}  // namespace ui
