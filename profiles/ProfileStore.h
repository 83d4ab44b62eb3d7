#pragma once

// The profiles of one device kind on disk: "ProfileList.ini" (the names, identifiers and the selected
// one) and one profile file per identifier. Every change re-reads the list file first and rewrites it
// whole, so two users of the same folder (the program and the command line) see each other's work.
// The entries mirror what the profile combo shows; a window shows them, this class decides.

#include <json/value.h>

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "profiles/JsonFile.h"

namespace profiles {

enum class ProfileKind { Mouse, Keyboard, MousePad, Headset };

// The folder and default file name of a kind: "mouse", "keyboard", "MousePad", "HD".
std::string_view DeviceKey(ProfileKind kind);
// "mouse", "keyboard", "mousepad", "headset" (the command line's spelling).
std::optional<ProfileKind> ParseProfileKind(std::string_view name);

// The option tabs of a device page, in tab index order.
inline constexpr std::array<std::string_view, 8> kOptionTabs = {
    "deng_Op_tab",   "key_Op_tab",        "macro_Op_tab", "system_Op_tab",
    "cursor_Op_tab", "6533_voice_Op_tab", "magic_Op_tab", "Virtual7.1_Op_tab"};

struct TabVisibilityChange {
    std::string_view tab;
    bool visible;
};
// What the page changes when a profile list is loaded; tabs not listed keep the layout's visibility.
std::span<const TabVisibilityChange> TabVisibilityChanges(ProfileKind kind);

class ProfileStore {
  public:
    static constexpr size_t kMaxAddedProfiles = 50;
    static constexpr const char* kListFileName = "ProfileList.ini";

    // `profileFolder` ends with '/'; `defaultDataPath` is the kind's shipped profile file.
    ProfileStore(ProfileKind kind, std::string profileFolder, std::string defaultDataPath);

    ProfileKind Kind() const { return m_kind; }
    const std::string& ProfileFolder() const { return m_folder; }
    const std::string& DefaultDataPath() const { return m_defaultDataPath; }

    // Reads the list (creating a one-profile list and its file when it is missing, unreadable or empty),
    // fills the entries and selects the stored profile.
    void LoadProfileList();
    // Selects an entry and records it in the list file; false (nothing changes) for an index out of range.
    bool SelectProfile(int index);
    int GetSelectedProfile() const { return m_selected; }
    const std::vector<std::string>& Entries() const { return m_entries; }
    const std::string& GetCurrentProfileId() const { return m_currentId; }
    // The entry of the profile with this identifier; -1 when there is none.
    int FindProfile(std::string_view id) const;
    // The last list read or written.
    const Json::Value& ProfileList() const { return m_list; }

    // Each returns false when it refuses or cannot write; LastError() then says why in one line.
    bool AddProfile();
    bool DeleteProfile();
    bool CopyProfile();
    bool RenameProfile(const std::string& name);
    // The file must be a JSON object with a string "profilename" and a "profileUUID".
    bool ImportProfile(const std::string& path);
    bool ExportProfile(const std::string& path);
    // The selected profile from the defaults; the headset keeps the user's custom EQ names and curves.
    bool ResetProfile();
    const std::string& LastError() const { return m_error; }

    // Selects option tab i (0-7) and returns true; anything else changes nothing.
    bool SelectTab(int index);
    int SelectedTab() const { return m_tab; }

    // The profile file of an identifier, or nullopt when the identifier is not a plain file name.
    std::optional<std::string> ProfileFilePath(const std::string& identifier) const;
    std::string ListFilePath() const { return m_folder + kListFileName; }

    // Names compare ignoring (ASCII) case.
    static bool SameName(std::string_view a, std::string_view b);

  private:
    void ReadList();
    bool WriteList();
    bool Fail(std::string message);
    std::string NewIdentifier() const;
    // The entry at the list position, its identifier when it is a plain name.
    std::string IdentifierAt(size_t index) const;
    bool HasEntry(std::string_view name, std::optional<size_t> except = std::nullopt) const;
    bool WriteProfileFile(Json::Value content, const std::string& name, const std::string& identifier);
    bool AppendEntry(const std::string& name, Json::Value content, bool select);
    static Json::Value ListEntry(const std::string& name, const std::string& identifier);

    ProfileKind m_kind;
    std::string m_folder;
    std::string m_defaultDataPath;
    std::string m_currentId;
    Json::Value m_list;
    bool m_listUnderstood = true;  // the list file as last read held a list, or nothing
    CJsonFile m_file;
    std::vector<std::string> m_entries;
    int m_selected = -1;
    int m_tab = -1;
    std::string m_error;
};

}  // namespace profiles
