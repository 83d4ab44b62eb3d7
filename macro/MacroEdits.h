#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "macro/MacroEvent.h"
#include "macro/MacroImport.h"
#include "macro/MacroStore.h"
#include "profiles/ProfileData.h"

// What changes around the macro list when a user edits it: the keys that play macros by their number,
// a file offered for import, and how much of the device's macro memory the list takes.
namespace macro {

// Key codes that play macro number p1.
inline constexpr uint8_t kMacroKeyType = 0x70;
inline constexpr uint8_t kMacroCountedKeyType = 0x71;
bool IsMacroKey(const std::array<uint8_t, 3>& code);

// Whether a key plays macro `index`.
bool UsesMacro(const std::vector<KeyAssignment>& keys, size_t index);
// Macro `removed` is gone: its keys take their default back and keys of later macros follow their macro
// one place down. True when a key changed.
bool RenumberAfterRemove(std::vector<KeyAssignment>& keys, size_t removed);

// Keys that play a macro past the end of a list of `count` take their default back (the list lost
// macros behind the profile's back). True when a key changed.
bool ResetKeysPastList(std::vector<KeyAssignment>& keys, size_t count);

// Whether a key of any profile in the folder but `skipIdentifier` plays macro `index`.
bool ProfilesUseMacro(const std::string& profileFolder, size_t index, std::string_view skipIdentifier);

// The same on every profile file of a kind's folder (the profiles share one macro list), except the one
// `skipIdentifier` names, which its owner renumbers in memory. Every section of each file is renumbered.
// False when a file that needed a change could not be written; the others are still done.
bool RenumberProfilesAfterRemove(const std::string& profileFolder, size_t removed,
                                 std::string_view skipIdentifier);

// ---- capacity
struct MacroUsage {
    size_t bytes = 0;                   // of the block the list makes
    std::optional<size_t> overflowing;  // the first macro whose record ends past the capacity
};
// `entries`: the events of every macro in list order.
MacroUsage MeasureUsage(std::span<const std::vector<MacroEvent>> entries, size_t capacity);

// For each event: true for a press (key, modifier or button) that no later release of the same key or
// button follows. Played so, the key would stay held.
std::vector<bool> UnreleasedPresses(std::span<const MacroEvent> events);

}  // namespace macro
