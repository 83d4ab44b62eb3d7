#pragma once

#include <json/value.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "macro/MacroEvent.h"
#include "profiles/JsonFile.h"

namespace macro {

inline constexpr std::string_view kMacroListFile = "macro.config";
// The mouse pad and headset read their macro names from this file; nothing creates it.
inline constexpr std::string_view kOtherDevicesMacroListFile = "vardo_macro.config";
inline constexpr std::string_view kMacroFileSuffix = ".mac";
inline constexpr size_t kMaxMacros = 50;
inline constexpr int kMacroFileVersion = 64;

struct MacroEntry {
    std::string name;
    std::string identity;  // the macro file's name without ".mac"; never changes

    bool operator==(const MacroEntry&) const = default;
};

// Identities become file names: only a plain name inside the folder is accepted (no separator, no
// "..", not empty), whatever a hand-edited list holds.
bool IsPlainFileName(std::string_view name);

// "macro_%d" with the smallest n >= 1 that no name in the list equals, ignoring case.
std::string NewMacroName(const std::vector<MacroEntry>& list);
// True when some entry's name equals `name`, ignoring case.
bool NameTaken(const std::vector<MacroEntry>& list, std::string_view name);

enum class RenameResult { kRenamed, kEmptyName, kNameTaken, kNoEntry, kWriteFailed };

// The macros of one device data folder: the list file and the macro files beside it. Every file is
// read and written whole; a missing or broken file reads as empty.
class MacroStore {
  public:
    explicit MacroStore(std::string folder, std::string_view listFile = kMacroListFile);

    // The list in order; entries that are not objects or have mistyped members keep their place with
    // empty strings, so macro numbers on keys stay right.
    std::vector<MacroEntry> ReadList() const;

    // Appends a macro named by the new-name rule with a fresh identity and writes the list. Nothing
    // when the list is full or could not be written. The macro file is created by the first write.
    std::optional<MacroEntry> Add() const;
    RenameResult Rename(size_t index, const std::string& name) const;
    // Removes entry `index` from the list; its macro file stays (see DeleteMacroFile).
    bool Remove(size_t index) const;

    // The events of a macro; none for a missing or unparsable file or an identity that is not a plain
    // file name.
    std::vector<MacroEvent> ReadEvents(const std::string& identity) const;
    // Replaces the macro file with "MacroName", "Guid", "Events" and "Version".
    bool WriteMacro(const MacroEntry& entry, const std::vector<MacroEvent>& events) const;
    bool DeleteMacroFile(const std::string& identity) const;

    // Path of a file in the folder.
    std::string FilePath(std::string_view name) const;
    const std::string& Folder() const { return folder_; }

  private:
    // `understood`: whether the file, if there, held a list (else it is kept aside before a write).
    Json::Value ReadListRoot(bool* understood = nullptr) const;
    bool WriteListRoot(const Json::Value& root, bool understood) const;

    std::string folder_;  // ends with '/' unless empty
    std::string listFile_;
    CJsonFile files_;
};

}  // namespace macro
