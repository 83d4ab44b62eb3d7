/*
 * Declares the constants by which window code recognises the input hook's messages, each holding
 * the number the message registry returns for its name.
 */
#pragma once

#include <cstdint>

#include "ui/Messages.h"

// The input hook's messages. Every file that includes this registers all twenty, in this order, while
// static objects are initialised: the numbers exist before main runs and match those of the hook's side,
// which registers the same names. UWM_MOUSERBUTTONDOWN_USER_MSG is registered twice, under two variables,
// as the hook's side has it.
namespace {

// These sit in an unnamed namespace, so every including file gets its own twenty constants with
// their own Register calls, and [[maybe_unused]] keeps files that read only some of them free of
// warnings. They are set by dynamic initialisation in declaration order within a file, so a static
// object of an including file that reads one must be declared after the include.
[[maybe_unused]] const uint32_t WM_HOOK_KEY_SINGLEKEY_MSG =
    ui::MessageRegistry::Register("WM_HOOK_KEY_SINGLEKEY_MSG");
[[maybe_unused]] const uint32_t WM_HOOK_KEY_HITKEY_MSG =
    ui::MessageRegistry::Register("WM_HOOK_KEY_HITKEY_MSG");
[[maybe_unused]] const uint32_t WM_HOOK_KEY_KBMACRO_MSG =
    ui::MessageRegistry::Register("WM_HOOK_KEY_KBMACRO_MSG");
[[maybe_unused]] const uint32_t WM_HOOK_KEY_MSMACRO_MSG =
    ui::MessageRegistry::Register("WM_HOOK_KEY_MSMACRO_MSG");
[[maybe_unused]] const uint32_t WM_HOOK_KEY_KBMACROSINGLE_MSG =
    ui::MessageRegistry::Register("WM_HOOK_KEY_KBMACROSINGLE_MSG");
[[maybe_unused]] const uint32_t WM_HOOK_KEY_KBMACROPREVIOUS_MSG =
    ui::MessageRegistry::Register("WM_HOOK_KEY_KBMACROPREVIOUS_MSG");
[[maybe_unused]] const uint32_t WM_HOOK_KEY_KBMACROLATER_MSG =
    ui::MessageRegistry::Register("WM_HOOK_KEY_KBMACROLATER_MSG");
[[maybe_unused]] const uint32_t WM_HOOK_MOU_SINGLEKEY_MSG =
    ui::MessageRegistry::Register("WM_HOOK_MOU_SINGLEKEY_MSG");
[[maybe_unused]] const uint32_t WM_HOOK_MOU_HITKEY_MSG =
    ui::MessageRegistry::Register("WM_HOOK_MOU_HITKEY_MSG");
[[maybe_unused]] const uint32_t WM_HOOK_MOU_KBMACRO_MSG =
    ui::MessageRegistry::Register("WM_HOOK_MOU_KBMACRO_MSG");
[[maybe_unused]] const uint32_t WM_HOOK_MOU_MSMACRO_MSG =
    ui::MessageRegistry::Register("WM_HOOK_MOU_MSMACRO_MSG");
// Though named KEY, these three come after the MOU messages; a new message belongs at the end, not
// between them.
[[maybe_unused]] const uint32_t WM_HOOK_KEY_MSMACROSINGLE_MSG =
    ui::MessageRegistry::Register("WM_HOOK_KEY_MSMACROSINGLE_MSG");
[[maybe_unused]] const uint32_t WM_HOOK_KEY_MSMACROPREVIOUS_MSG =
    ui::MessageRegistry::Register("WM_HOOK_KEY_MSMACROPREVIOUS_MSG");
[[maybe_unused]] const uint32_t WM_HOOK_KEY_MSMACROLATER_MSG =
    ui::MessageRegistry::Register("WM_HOOK_KEY_MSMACROLATER_MSG");
[[maybe_unused]] const uint32_t UWM_MOUSERBUTTONDOWN_USER_MSG =
    ui::MessageRegistry::Register("UWM_MOUSERBUTTONDOWN_USER_MSG");
[[maybe_unused]] const uint32_t UWM_MOUSELBUTTONUP_USER_MSG =
    ui::MessageRegistry::Register("UWM_MOUSELBUTTONUP_USER_MSG");
[[maybe_unused]] const uint32_t UWM_MOUSELBUTTONDOWN_USER_MSG =
    ui::MessageRegistry::Register("UWM_MOUSELBUTTONDOWN_USER_MSG");
[[maybe_unused]] const uint32_t UWM_MOUSERBUTTONUP_USER_MSG =
    ui::MessageRegistry::Register("UWM_MOUSERBUTTONUP_USER_MSG");
[[maybe_unused]] const uint32_t UWM_MOUSERBUTTONDOWN_USER_MSG2 =
    ui::MessageRegistry::Register("UWM_MOUSERBUTTONDOWN_USER_MSG");
[[maybe_unused]] const uint32_t UWM_MOUSEMOVE_USER_MSG =
    ui::MessageRegistry::Register("UWM_MOUSEMOVE_USER_MSG");

}  // namespace
