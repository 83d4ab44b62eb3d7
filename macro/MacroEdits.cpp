/*
 * Keeps key assignments consistent with the shared macro list when macros are removed or lost,
 * both in a profile held in memory and in the profile files on disk. It also measures how the list
 * fits the device's macro memory. Keys refer to macros by index in parameter 1 of a 0x70 or 0x71
 * code, so removing one macro shifts every later index down. Renumber applies that rule, and
 * ForEachProfileKey carries it over every section of every listed profile file. UnreleasedPresses
 * checks one macro's events for presses left held.
 */
#include "macro/MacroEdits.h"

#include "macro/MacroImage.h"
#include "platform/Diagnostics.h"
#include "profiles/JsonFile.h"
#include "profiles/JsonRead.h"
#include "profiles/ProfileStore.h"

namespace macro {
namespace {

// With removed = 2, a key on macro 1 is untouched, one on macro 2 takes its default code back, and
// one on macro 5 moves to 4. The result is true only when the code changed.
bool Renumber(std::array<uint8_t, 3>& code, const std::array<uint8_t, 3>& defaultCode, size_t removed) {
    if (!IsMacroKey(code) || code[1] < removed) {
        return false;
    }
    if (code[1] == removed) {
        code = defaultCode;
    } else {
        --code[1];
    }
    return true;
}

}  // namespace

bool IsMacroKey(const std::array<uint8_t, 3>& code) {
    return code[0] == kMacroKeyType || code[0] == kMacroCountedKeyType;
}

bool UsesMacro(const std::vector<KeyAssignment>& keys, size_t index) {
    for (const KeyAssignment& key : keys) {
        if (IsMacroKey(key.assignment) && key.assignment[1] == index) {
            return true;
        }
    }
    return false;
}

bool ResetKeysPastList(std::vector<KeyAssignment>& keys, size_t count) {
    bool changed = false;
    for (KeyAssignment& key : keys) {
        // With count = 3, keys on macros 3 and above go back to their default, while indices 0-2
        // stay.
        if (IsMacroKey(key.assignment) && key.assignment[1] >= count) {
            key.assignment = key.defaultAssignment;
            changed = true;
        }
    }
    return changed;
}

bool RenumberAfterRemove(std::vector<KeyAssignment>& keys, size_t removed) {
    bool changed = false;
    for (KeyAssignment& key : keys) {
        // Renumber comes first so that the short-circuit never skips a key once an earlier one has
        // changed.
        changed = Renumber(key.assignment, key.defaultAssignment, removed) || changed;
    }
    return changed;
}

namespace {

// Runs `visit` on the key codes of every section of every profile in the folder but one; a file whose
// codes `visit` changed is written back. False when such a file could not be written.
template <class Visit>
bool ForEachProfileKey(const std::string& profileFolder, std::string_view skipIdentifier, Visit visit) {
    const CJsonFile files;
    // Only its file names are used, which are the same for every kind.
    const profiles::ProfileStore store(profiles::ProfileKind::Mouse, profileFolder, "");
    const Json::Value list = files.ReadJsonFile(store.ListFilePath());
    bool allWritten = true;
    for (const Json::Value& entry : profiles::Member(list, "profilelist")) {
        const std::string id = profiles::TextOf(entry, "profileUUID");
        const auto path = store.ProfileFilePath(id);
        // Entries with no file path are passed over, as is the skipped profile; the rest are
        // visited in list order.
        if (!path || id == skipIdentifier) {
            continue;
        }
        Json::Value profile = files.ReadJsonFile(*path);
        if (!profile.isObject() || !profile["Device"].isArray()) {
            continue;
        }
        bool changed = false;
        for (Json::Value& section : profile["Device"]) {
            if (!section.isObject() || !section["KeyList"].isArray()) {
                continue;
            }
            for (Json::Value& key : section["KeyList"]) {
                if (!key.isObject()) {
                    continue;
                }
                // Only "Assignment" is rewritten. The default code is read so that a removed
                // macro's keys can take it, and it stays as it is in the file.
                auto code = UnpackAssignment(profiles::IntOf(key, "Assignment"));
                const auto defaultCode = UnpackAssignment(profiles::IntOf(key, "DefaultAssignment"));
                if (visit(code, defaultCode)) {
                    key["Assignment"] = PackAssignment(code);
                    changed = true;
                }
            }
        }
        // A file is written only when one of its keys changed. A failed write is logged, and the
        // remaining profiles are still visited.
        if (changed && files.WriteJsonFile(profile, *path) != 0) {
            diag::Write("macro numbers on keys could not be updated in " + *path);
            allWritten = false;
        }
    }
    return allWritten;
}

}  // namespace

bool ProfilesUseMacro(const std::string& profileFolder, size_t index, std::string_view skipIdentifier) {
    bool used = false;
    // The visitor reports no change, so no file is written. Every profile is read even after a
    // match, and the write result is ignored.
    ForEachProfileKey(profileFolder, skipIdentifier, [&](std::array<uint8_t, 3>& code, const auto&) {
        used = used || (IsMacroKey(code) && code[1] == index);
        return false;
    });
    return used;
}

bool RenumberProfilesAfterRemove(const std::string& profileFolder, size_t removed,
                                 std::string_view skipIdentifier) {
    return ForEachProfileKey(profileFolder, skipIdentifier,
                             [&](std::array<uint8_t, 3>& code, const std::array<uint8_t, 3>& defaultCode) {
                                 return Renumber(code, defaultCode, removed);
                             });
}

MacroUsage MeasureUsage(std::span<const std::vector<MacroEvent>> entries, size_t capacity) {
    MacroUsage usage;
    usage.bytes = ImageSize(entries);
    // An empty list makes no block, so it counts 0 bytes rather than the bare header size
    // ImageSize would give.
    if (entries.empty()) {
        usage.bytes = 0;
        return usage;
    }
    // Header and offset table first, then each record in list order: the first record to end past the
    // capacity names the macro that does not fit.
    size_t end = kImageHeaderSize + 2 * entries.size();
    // The running end of the block starts after the header and offset table, then adds a 4-byte
    // entry header and 4 bytes per event for each macro. With header size H and macros of 3 and 5
    // events, it goes H+4, then H+20, then H+44. With a capacity of H+30, the second macro
    // overflows, so overflowing is 1.
    for (size_t i = 0; i < entries.size(); ++i) {
        end += 4 + 4 * entries[i].size();
        if (end > capacity) {
            usage.overflowing = i;
            break;
        }
    }
    return usage;
}

std::vector<bool> UnreleasedPresses(std::span<const MacroEvent> events) {
    std::vector<bool> unreleased(events.size(), false);
    for (size_t i = 0; i < events.size(); ++i) {
        const MacroEvent& press = events[i];
        const bool pressable = press.type == 1 || press.type == 9 || press.type == 10;
        if (!pressable || !press.down) {
            continue;
        }
        bool released = false;
        // Any later release of the same type and button counts, even one that follows a second
        // press: press A, press A, release A leaves both presses released. Releases and move
        // events stay false.
        for (size_t j = i + 1; j < events.size() && !released; ++j) {
            released = !events[j].down && events[j].type == press.type && events[j].button == press.button;
        }
        unreleased[i] = !released;
    }
    return unreleased;
}

}  // namespace macro
