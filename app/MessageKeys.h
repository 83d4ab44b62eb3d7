#pragma once

#include <array>

namespace app {

// The language keys of everything the program tells the user through the message box (CMsgWnd), by
// situation. Each language file has a text for every one.
inline constexpr const char* kMessageRestoreDefaults = "message_text_22";  // confirm or cancel
inline constexpr const char* kMessageDeviceWriteFailed = "message_text_7";
inline constexpr const char* kMessageMacrosTooLarge = "message_text_16";  // "%d": the excess
inline constexpr const char* kMessageNameTaken = "message_text_5";
inline constexpr const char* kMessageDeleteMacro = "message_text_4";          // confirm or cancel
inline constexpr const char* kMessageDeleteAssignedMacro = "message_text_2";  // confirm or cancel
inline constexpr const char* kMessageKeyNotChangeable = "message_text_6";
inline constexpr const char* kMessageFirmwareTooOld = "message_text_25";        // confirm or cancel
inline constexpr const char* kMessageKeysUnwritten = "message_keys_unwritten";  // yes, no or cancel
// The user chose to update the firmware, but no updater for this system is installed.
inline constexpr const char* kMessageUpdaterMissing = "firmware_updater_missing";

inline constexpr std::array kMessageKeys{
    kMessageRestoreDefaults,  kMessageDeviceWriteFailed, kMessageMacrosTooLarge,
    kMessageNameTaken,        kMessageDeleteMacro,       kMessageDeleteAssignedMacro,
    kMessageKeyNotChangeable, kMessageFirmwareTooOld,    kMessageUpdaterMissing,
};

}  // namespace app
