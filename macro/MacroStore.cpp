/*
 * Keeps a device folder's macro list file and one file per macro in step. Every change reads the
 * whole list through ReadListRoot, which repairs its shape and notes whether the file held a list.
 * The change is then made on the JSON in memory and written back through WriteListRoot. Entries
 * are addressed by their index in the list, so removing one moves those after it down by one.
 * Macro files are named by identity and touched only after IsPlainFileName accepts it, and list
 * edits never create or delete them.
 */
#include "macro/MacroStore.h"

#include <fmt/format.h>

#include <cstdio>

#include "base/CaseBlind.h"
#include "profiles/JsonRead.h"

namespace macro {
namespace {

constexpr const char* kMacroInfo = "MacroInfo";
constexpr const char* kMacroName = "MacroName";
constexpr const char* kGuid = "Guid";
constexpr const char* kEvents = "Events";
constexpr const char* kVersion = "Version";

// List entries may hold any JSON value. A member is looked up only on objects, and anything but a
// string reads as empty.
std::string StringMember(const Json::Value& object, const char* name) {
    if (!object.isObject()) {
        return {};
    }
    const Json::Value& value = object[name];
    return value.isString() ? value.asString() : std::string();
}

}  // namespace

// The explicit length of 3 keeps the NUL in the set of refused characters. Any "..", even inside a
// name such as "a..b", is refused.
bool IsPlainFileName(std::string_view name) {
    return !name.empty() && name != "." && name.find_first_of(std::string_view("/\\\0", 3)) == name.npos &&
           name.find("..") == name.npos;
}

bool NameTaken(const std::vector<MacroEntry>& list, std::string_view name) {
    for (const auto& entry : list) {
        if (base::EqualsNoCase(entry.name, name)) {
            return true;
        }
    }
    return false;
}

// With "macro_1" and "MACRO_2" in the list, n reaches 3 and gives "macro_3".
std::string NewMacroName(const std::vector<MacroEntry>& list) {
    // At most list.size() names can be taken, so a free number is found by then.
    for (size_t n = 1;; ++n) {
        std::string name = fmt::format("macro_{}", n);
        if (!NameTaken(list, name)) {
            return name;
        }
    }
}

MacroStore::MacroStore(std::string folder, std::string_view listFile)
    : folder_(std::move(folder)), listFile_(listFile) {
    // An empty folder stays empty, so its paths are the bare file names.
    if (!folder_.empty() && folder_.back() != '/') {
        folder_.push_back('/');
    }
}

std::string MacroStore::FilePath(std::string_view name) const {
    return folder_ + std::string(name);
}

// `understood` is judged on the file as read, before the repairs below, and a null MacroInfo
// counts as a list. Callers always get back an object with a MacroInfo array.
Json::Value MacroStore::ReadListRoot(bool* understood) const {
    Json::Value root = files_.ReadJsonFile(FilePath(listFile_));
    if (understood != nullptr) {
        const Json::Value& list = profiles::Member(root, kMacroInfo);
        *understood = root.isObject() && (list.isNull() || list.isArray());
    }
    if (!root.isObject()) {
        root = Json::Value(Json::objectValue);
    }
    if (!root[kMacroInfo].isArray()) {
        root[kMacroInfo] = Json::Value(Json::arrayValue);
    }
    return root;
}

bool MacroStore::WriteListRoot(const Json::Value& root, bool understood) const {
    const std::string path = FilePath(listFile_);
    // The write is attempted only when KeepUnreadable returns true, and WriteJsonFile reports
    // success as 0.
    return files_.KeepUnreadable(path, understood) && files_.WriteJsonFile(root, path) == 0;
}

std::vector<MacroEntry> MacroStore::ReadList() const {
    const Json::Value root = ReadListRoot();
    std::vector<MacroEntry> list;
    list.reserve(root[kMacroInfo].size());
    for (const auto& entry : root[kMacroInfo]) {
        list.push_back({StringMember(entry, kMacroName), StringMember(entry, kGuid)});
    }
    return list;
}

std::optional<MacroEntry> MacroStore::Add() const {
    bool understood = true;
    Json::Value root = ReadListRoot(&understood);
    std::vector<MacroEntry> list;
    for (const auto& entry : root[kMacroInfo]) {
        list.push_back({StringMember(entry, kMacroName), {}});
    }
    // Entries of any kind count toward kMaxMacros, so a list of 50 refuses another even when some
    // entries are not objects.
    if (list.size() >= kMaxMacros) {
        return std::nullopt;
    }
    MacroEntry added{NewMacroName(list), files_.MakeTimestampName(folder_, std::string(kMacroFileSuffix))};
    Json::Value entry(Json::objectValue);
    entry[kMacroName] = added.name;
    entry[kGuid] = added.identity;
    root[kMacroInfo].append(entry);
    if (!WriteListRoot(root, understood)) {
        return std::nullopt;
    }
    return added;
}

// The name check covers every entry, including the one being renamed. Renaming an entry to its own
// name in another case therefore gives kNameTaken.
RenameResult MacroStore::Rename(size_t index, const std::string& name) const {
    if (name.empty()) {
        return RenameResult::kEmptyName;
    }
    bool understood = true;
    Json::Value root = ReadListRoot(&understood);
    Json::Value& entries = root[kMacroInfo];
    if (index >= entries.size()) {
        return RenameResult::kNoEntry;
    }
    std::vector<MacroEntry> list;
    for (const auto& entry : entries) {
        list.push_back({StringMember(entry, kMacroName), {}});
    }
    if (NameTaken(list, name)) {
        return RenameResult::kNameTaken;
    }
    Json::Value& entry = entries[static_cast<Json::ArrayIndex>(index)];
    // A non-object entry in that place becomes an object that holds only the new name.
    if (!entry.isObject()) {
        entry = Json::Value(Json::objectValue);
    }
    entry[kMacroName] = name;
    return WriteListRoot(root, understood) ? RenameResult::kRenamed : RenameResult::kWriteFailed;
}

bool MacroStore::Remove(size_t index) const {
    bool understood = true;
    Json::Value root = ReadListRoot(&understood);
    Json::Value& entries = root[kMacroInfo];
    if (index >= entries.size()) {
        return false;
    }
    Json::Value removed;
    // Later entries shift down by one, so the macros after `index` get new numbers.
    entries.removeIndex(static_cast<Json::ArrayIndex>(index), &removed);
    return WriteListRoot(root, understood);
}

std::vector<MacroEvent> MacroStore::ReadEvents(const std::string& identity) const {
    if (!IsPlainFileName(identity)) {
        return {};
    }
    // A file whose root is not an object gives no events. Otherwise the Events member, whatever it
    // holds, goes to EventsFromJson.
    const Json::Value root = files_.ReadJsonFile(FilePath(identity + std::string(kMacroFileSuffix)));
    return root.isObject() ? EventsFromJson(root[kEvents]) : std::vector<MacroEvent>();
}

bool MacroStore::WriteMacro(const MacroEntry& entry, const std::vector<MacroEvent>& events) const {
    if (!IsPlainFileName(entry.identity)) {
        return false;
    }
    Json::Value root(Json::objectValue);
    root[kMacroName] = entry.name;
    root[kGuid] = entry.identity;
    root[kEvents] = EventsToJson(events, DelayForm::kText);
    root[kVersion] = kMacroFileVersion;
    return files_.WriteJsonFile(root, FilePath(entry.identity + std::string(kMacroFileSuffix))) == 0;
}

bool MacroStore::DeleteMacroFile(const std::string& identity) const {
    if (!IsPlainFileName(identity)) {
        return false;
    }
    // std::remove returns 0 only when the file was deleted.
    return std::remove(FilePath(identity + std::string(kMacroFileSuffix)).c_str()) == 0;
}

}  // namespace macro
