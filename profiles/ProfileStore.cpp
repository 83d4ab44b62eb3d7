/*
 * Manages the profile folder of one device kind. The folder holds a list file whose "profilelist"
 * array has one entry per profile (name and identifier) plus a "profileselect" index, and one file
 * per profile named after its identifier. m_entries mirrors the list's names and m_selected the
 * chosen index. Each change re-reads the list file with ReadList, edits that tree and writes it
 * with WriteList, so keys the store does not use are kept. LoadProfileList runs first, making a
 * one-profile list when none is usable, and failures return false with their reason stored by
 * Fail.
 */
#include "profiles/ProfileStore.h"

#include <fmt/format.h>

#include <cstdio>

#include "base/CaseBlind.h"
#include "platform/Folders.h"
#include "profiles/JsonRead.h"

namespace profiles {

namespace {

// A list file that holds something else is not read as a list: it is kept aside when written over.
bool IsList(const Json::Value& root) {
    // A missing "profilelist" still counts as a list, because ReadList creates it.
    const Json::Value& list = Member(root, "profilelist");
    return root.isObject() && (list.isNull() || list.isArray());
}

}  // namespace

std::string_view DeviceKey(ProfileKind kind) {
    switch (kind) {
        case ProfileKind::Mouse:
            return "mouse";
        case ProfileKind::Keyboard:
            return "keyboard";
        case ProfileKind::MousePad:
            return "MousePad";
        case ProfileKind::Headset:
            return "HD";
    }
    // Reached only for a value outside the enumerators, which then maps to the mouse key.
    return "mouse";
}

// Matching is exact and case-sensitive, and the accepted names differ from DeviceKey's: "mousepad"
// and "headset" parse, while "MousePad" and "HD" do not.
std::optional<ProfileKind> ParseProfileKind(std::string_view name) {
    static constexpr std::pair<std::string_view, ProfileKind> kNames[] = {{"mouse", ProfileKind::Mouse},
                                                                          {"keyboard", ProfileKind::Keyboard},
                                                                          {"mousepad", ProfileKind::MousePad},
                                                                          {"headset", ProfileKind::Headset}};
    for (const auto& [text, kind] : kNames) {
        if (text == name) {
            return kind;
        }
    }
    return std::nullopt;
}

// Each entry names a tab and whether it is shown; a mouse has no changes and gets an empty span.
std::span<const TabVisibilityChange> TabVisibilityChanges(ProfileKind kind) {
    static constexpr TabVisibilityChange kKeyboard[] = {{"cursor_Op_tab", false}};
    static constexpr TabVisibilityChange kMousePad[] = {
        {"cursor_Op_tab", false}, {"macro_Op_tab", false}, {"system_Op_tab", false}, {"key_Op_tab", false}};
    static constexpr TabVisibilityChange kHeadset[] = {{"cursor_Op_tab", false},    {"macro_Op_tab", false},
                                                       {"system_Op_tab", false},    {"key_Op_tab", false},
                                                       {"6533_voice_Op_tab", true}, {"magic_Op_tab", true},
                                                       {"Virtual7.1_Op_tab", true}};
    switch (kind) {
        case ProfileKind::Keyboard:
            return kKeyboard;
        case ProfileKind::MousePad:
            return kMousePad;
        case ProfileKind::Headset:
            return kHeadset;
        case ProfileKind::Mouse:
            break;
    }
    return {};
}

ProfileStore::ProfileStore(ProfileKind kind, std::string profileFolder, std::string defaultDataPath)
    : m_kind(kind), m_folder(std::move(profileFolder)), m_defaultDataPath(std::move(defaultDataPath)) {}

bool ProfileStore::SameName(std::string_view a, std::string_view b) {
    return base::EqualsNoCase(a, b);
}

std::optional<std::string> ProfileStore::ProfileFilePath(const std::string& identifier) const {
    // An identifier that IsPlainName rejects gets no path; otherwise "abc" gives m_folder +
    // "abc.Json".
    if (!IsPlainName(identifier)) {
        return std::nullopt;
    }
    return m_folder + identifier + ".Json";
}

void ProfileStore::ReadList() {
    // Each edit starts from the file as it is now, and m_listUnderstood records whether it held a
    // list before it is forced into shape.
    m_list = m_file.ReadJsonFile(ListFilePath());
    m_listUnderstood = IsList(m_list);
    // The tree is made an object with a "profilelist" array so callers can index it; only
    // WriteList touches the file.
    AsObject(m_list);
    WritableMember(m_list, "profilelist", Json::arrayValue);
}

bool ProfileStore::WriteList() {
    // KeepUnreadable is asked first, with whether the file read was understood. A false result or
    // a nonzero write status fails, naming the list path.
    if (!m_file.KeepUnreadable(ListFilePath(), m_listUnderstood) ||
        m_file.WriteJsonFile(m_list, ListFilePath()) != 0) {
        return Fail(fmt::format("cannot write {}", ListFilePath()));
    }
    m_listUnderstood = true;
    return true;
}

bool ProfileStore::Fail(std::string message) {
    m_error = std::move(message);
    return false;
}

std::string ProfileStore::NewIdentifier() const {
    return m_file.MakeTimestampName(m_folder, ".Json");
}

std::string ProfileStore::IdentifierAt(size_t index) const {
    const std::string id = TextOf(Element(Member(m_list, "profilelist"), index), "profileUUID");
    // An identifier that is not a plain name, or an entry that is missing, reads as empty.
    return IsPlainName(id) ? id : std::string();
}

int ProfileStore::FindProfile(std::string_view id) const {
    // An empty id never matches, because IdentifierAt also returns empty for unusable entries.
    // Only the first m_entries.size() entries are searched.
    for (size_t i = 0; i < m_entries.size() && !id.empty(); ++i) {
        if (IdentifierAt(i) == id) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool ProfileStore::HasEntry(std::string_view name, std::optional<size_t> except) const {
    for (size_t i = 0; i < m_entries.size(); ++i) {
        // Case is ignored, so "Profile1" and "profile1" collide; with no except, every entry
        // counts.
        if (i != except && SameName(m_entries[i], name)) {
            return true;
        }
    }
    return false;
}

Json::Value ProfileStore::ListEntry(const std::string& name, const std::string& identifier) {
    Json::Value entry(Json::objectValue);
    entry["profilename"] = name;
    entry["profileUUID"] = identifier;
    entry["profileislink"] = 0;
    entry["profilelinkmame"] = "";
    return entry;
}

bool ProfileStore::WriteProfileFile(Json::Value content, const std::string& name,
                                    const std::string& identifier) {
    const auto path = ProfileFilePath(identifier);
    if (!path) {
        return Fail(fmt::format("the profile identifier \"{}\" is not a plain file name", identifier));
    }
    AsObject(content);
    // Name and identifier are stamped into the file, replacing any the content carried, such as
    // those of an imported profile.
    content["profilename"] = name;
    content["profileUUID"] = identifier;
    if (m_file.WriteJsonFile(content, *path) != 0) {
        return Fail(fmt::format("cannot write {}", *path));
    }
    return true;
}

// The profile file is written before the list names it, so a failed write never leaves an entry
// without its file.
bool ProfileStore::AppendEntry(const std::string& name, Json::Value content, bool select) {
    const std::string id = NewIdentifier();
    if (!WriteProfileFile(std::move(content), name, id)) {
        return false;
    }
    m_entries.push_back(name);
    // The new entry's index is the last position in m_entries, and the list file gets the entry at
    // that same position.
    const auto last = static_cast<Json::ArrayIndex>(m_entries.size() - 1);
    ReadList();
    m_list["profilelist"][last] = ListEntry(name, id);
    if (select) {
        m_list["profileselect"] = static_cast<int>(last);
    }
    if (!WriteList()) {
        // Rolled back: the name leaves m_entries and the profile file just written is removed, so
        // no file is left without an entry.
        m_entries.pop_back();
        std::remove(ProfileFilePath(id)->c_str());
        return false;
    }
    return true;
}

void ProfileStore::LoadProfileList() {
    folders::EnsureFolder(m_folder);
    m_list = m_file.ReadJsonFile(ListFilePath());
    m_listUnderstood = IsList(m_list);
    const Json::Value& list = Member(m_list, "profilelist");
    // A missing, unreadable or empty list is replaced by a new one holding "profile1", whose file
    // is made from the default data. The results of both writes are not checked here.
    if (!list.isArray() || list.empty()) {
        const std::string id = NewIdentifier();
        m_list = Json::Value(Json::objectValue);
        m_list["profilelist"] = Json::Value(Json::arrayValue);
        m_list["profilelist"][0] = ListEntry("profile1", id);
        m_list["profileselect"] = 0;
        WriteList();
        WriteProfileFile(m_file.ReadJsonFile(m_defaultDataPath), "profile1", id);
    }
    m_entries.clear();
    // One name per list element, in order, with an empty name for an entry that has none.
    for (const Json::Value& entry : m_list["profilelist"]) {
        m_entries.push_back(TextOf(entry, "profilename"));
    }
    // A stored selection out of range (an edited file) falls back to the first profile.
    const int64_t stored = IntOf(m_list, "profileselect");
    const int index =
        (stored >= 0 && static_cast<size_t>(stored) < m_entries.size()) ? static_cast<int>(stored) : 0;
    // SelectProfile also writes the selection back to the list file.
    SelectProfile(index);
}

bool ProfileStore::SelectProfile(int index) {
    // Checked against m_entries, so every index fails until LoadProfileList has filled it.
    if (index < 0 || static_cast<size_t>(index) >= m_entries.size()) {
        return Fail(fmt::format("there is no profile {} (the list holds {})", index, m_entries.size()));
    }
    m_selected = index;
    ReadList();
    m_list["profileselect"] = index;
    m_currentId = IdentifierAt(static_cast<size_t>(index));
    return WriteList();
}

bool ProfileStore::AddProfile() {
    // kMaxAddedProfiles caps the whole list, counting the profiles already in it.
    if (m_entries.size() >= kMaxAddedProfiles) {
        return Fail(fmt::format("the list already holds {} profiles", kMaxAddedProfiles));
    }
    int n = 1;
    std::string name = "profile1";
    // The first free name wins, ignoring case: with "Profile1" and "profile2" present, the new one
    // is "profile3".
    while (HasEntry(name)) {
        name = fmt::format("profile{}", ++n);
    }
    return AppendEntry(name, m_file.ReadJsonFile(m_defaultDataPath), true);
}

bool ProfileStore::DeleteProfile() {
    const int s = m_selected;
    // Deleting is refused while only one profile is left.
    if (s < 0 || m_entries.size() <= 1) {
        return Fail("the last profile cannot be deleted");
    }
    // The selection moves to the previous profile, or stays at 0 when the first was deleted, where
    // the former second one now sits.
    const int next = s == 0 ? 0 : s - 1;
    ReadList();
    // The identifier is taken before the removal, which shifts the later entries down.
    const std::string id = IdentifierAt(static_cast<size_t>(s));
    Json::Value removed;
    m_list["profilelist"].removeIndex(static_cast<Json::ArrayIndex>(s), &removed);
    m_list["profileselect"] = next;
    if (!WriteList()) {
        return false;
    }
    // The file is removed only after the list no longer names it; a failed list write returns
    // earlier and keeps both.
    if (const auto path = ProfileFilePath(id)) {
        std::remove(path->c_str());
    }
    m_entries.erase(m_entries.begin() + s);
    m_selected = next;
    m_currentId = IdentifierAt(static_cast<size_t>(next));
    return true;
}

bool ProfileStore::CopyProfile() {
    const int s = m_selected;
    if (s < 0) {
        return Fail("no profile is selected");
    }
    // " copy" is appended until the name is free: "A" gives "A copy", then "A copy copy".
    std::string name = m_entries[static_cast<size_t>(s)] + " copy";
    while (HasEntry(name)) {
        name += " copy";
    }
    ReadList();
    Json::Value source;
    // When the identifier is unusable, the copy is built from a null value instead of a file.
    if (const auto path = ProfileFilePath(IdentifierAt(static_cast<size_t>(s)))) {
        source = m_file.ReadJsonFile(*path);
    }
    return AppendEntry(name, std::move(source), false);
}

bool ProfileStore::ImportProfile(const std::string& path) {
    Json::Value value = m_file.ReadJsonFile(path);
    // The file must be an object with a string "profilename" and a non-null "profileUUID"; that
    // UUID is replaced by a new identifier when the file is written.
    if (!value.isObject() || !Member(value, "profilename").isString() ||
        Member(value, "profileUUID").isNull()) {
        return Fail(
            fmt::format("{} is not a profile file (it needs \"profilename\" and \"profileUUID\")", path));
    }
    const std::string base = TextOf(value, "profilename");
    if (base.empty()) {
        return Fail(fmt::format("{} has no usable profile name", path));
    }
    std::string name = base;
    // Suffixes add up: "A" becomes "A(1)", then "A(1)(2)" if that is taken too.
    for (int n = 1; HasEntry(name); ++n) {
        name += fmt::format("({})", n);
    }
    return AppendEntry(name, std::move(value), false);
}

bool ProfileStore::ExportProfile(const std::string& path) {
    if (m_selected < 0) {
        return Fail("no profile is selected");
    }
    ReadList();
    const auto source = ProfileFilePath(IdentifierAt(static_cast<size_t>(m_selected)));
    // The profile file is copied as read, with its name and identifier.
    const Json::Value content = source ? m_file.ReadJsonFile(*source) : Json::Value();
    if (content.isNull()) {
        return Fail("the selected profile has no readable file");
    }
    if (m_file.WriteJsonFile(content, path) != 0) {
        return Fail(fmt::format("cannot write {}", path));
    }
    return true;
}

bool ProfileStore::ResetProfile() {
    if (m_selected < 0) {
        return Fail("no profile is selected");
    }
    ReadList();
    const auto index = static_cast<size_t>(m_selected);
    // Name and identifier stay; only the content is replaced by the default data.
    const std::string name = TextOf(Element(m_list["profilelist"], index), "profilename");
    const std::string id = IdentifierAt(index);
    const auto path = ProfileFilePath(id);
    if (!path) {
        return Fail("the selected profile has no usable identifier");
    }
    Json::Value content = m_file.ReadJsonFile(m_defaultDataPath);
    AsObject(content);
    // For a headset, the custom EQ names and curves of the old first "Device" section are carried
    // into the new one, for each of these keys the old section has.
    if (m_kind == ProfileKind::Headset) {
        const Json::Value current = m_file.ReadJsonFile(*path);
        const Json::Value& old = Element(Member(current, "Device"), 0);
        Json::Value& fresh = content["Device"];
        // Only into a section the defaults provide: a section holding nothing but the EQ would stop the
        // device from filling it from the defaults.
        if (fresh.isArray() && !fresh.empty() && fresh[0].isObject()) {
            for (const char* key : {"CustomEQNameInfo", "CustomEQHzValueInfo"}) {
                if (!Member(old, key).isNull()) {
                    fresh[0][key] = old[key];
                }
            }
        }
    }
    return WriteProfileFile(std::move(content), name, id);
}

bool ProfileStore::RenameProfile(const std::string& name) {
    const int s = m_selected;
    if (s < 0) {
        return Fail("no profile is selected");
    }
    // A name must be non-empty valid UTF-8 with no NUL byte, and must differ, ignoring case, from
    // every other profile's name.
    if (name.empty() || !IsValidUtf8(name) || name.find('\0') != std::string::npos) {
        return Fail("a profile name must be a non-empty UTF-8 text");
    }
    if (HasEntry(name, static_cast<size_t>(s))) {
        return Fail(fmt::format("a profile named \"{}\" already exists", name));
    }
    ReadList();
    const auto index = static_cast<Json::ArrayIndex>(s);
    AsObject(m_list["profilelist"][index])["profilename"] = name;
    // The list is written first. If the profile file then cannot be written, the call fails while
    // the list and m_entries already hold the new name.
    if (!WriteList()) {
        return false;
    }
    m_entries[static_cast<size_t>(s)] = name;
    if (const auto path = ProfileFilePath(IdentifierAt(index))) {
        Json::Value content = m_file.ReadJsonFile(*path);
        // A profile file that is not an object is left as it is.
        if (content.isObject()) {
            content["profilename"] = name;
            if (m_file.WriteJsonFile(content, *path) != 0) {
                return Fail(fmt::format("cannot write {}", *path));
            }
        }
    }
    return true;
}

bool ProfileStore::SelectTab(int index) {
    // The index must name one of kOptionTabs; otherwise the current tab is kept.
    if (index < 0 || index >= static_cast<int>(kOptionTabs.size())) {
        return false;
    }
    m_tab = index;
    return true;
}

}  // namespace profiles
