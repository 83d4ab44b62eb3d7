#include "macro/MacroEdits.h"

#include <json/reader.h>

#include <fstream>
#include <memory>

#include "macro/MacroImage.h"
#include "platform/Diagnostics.h"
#include "profiles/JsonFile.h"
#include "profiles/JsonRead.h"
#include "profiles/ProfileStore.h"

namespace macro {
namespace {

constexpr int kKnownTypes[] = {1, 2, 3, 4, 5, 9, 10};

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

bool IsKnownEvent(const Json::Value& event) {
    if (!event.isObject()) {
        return false;
    }
    const Json::Value& type = event["Type"];
    const Json::Value& button = event["Button"];
    const Json::Value& action = event["Action"];
    const Json::Value& delay = event["Delay"];
    if (!type.isInt() || !button.isInt() || !action.isString() ||
        !(delay.isString() || (delay.isIntegral() && !delay.isBool()))) {
        return false;
    }
    for (int known : kKnownTypes) {
        if (type.asInt() == known) {
            return true;
        }
    }
    return false;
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

bool RenumberAfterRemove(std::vector<KeyAssignment>& keys, size_t removed) {
    bool changed = false;
    for (KeyAssignment& key : keys) {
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
                auto code = UnpackAssignment(profiles::IntOf(key, "Assignment"));
                const auto defaultCode = UnpackAssignment(profiles::IntOf(key, "DefaultAssignment"));
                if (visit(code, defaultCode)) {
                    key["Assignment"] = PackAssignment(code);
                    changed = true;
                }
            }
        }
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

ImportedMacro ParseImport(std::string_view text) {
    ImportedMacro result;
    if (text.size() > kMaxImportBytes) {
        result.problem = ImportProblem::kUnreadable;
        return result;
    }
    Json::CharReaderBuilder builder;
    Json::Value root;
    std::string errors;
    bool parsed = false;
    try {
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        parsed = reader->parse(text.data(), text.data() + text.size(), &root, &errors);
    } catch (const std::exception&) {
        // The reader throws on nesting deeper than its stack limit.
    }
    if (!parsed || !root.isObject()) {
        result.problem = ImportProblem::kNotJson;
        return result;
    }
    const Json::Value& events = root["Events"];
    if (!events.isArray()) {
        result.problem = ImportProblem::kNoEvents;
        return result;
    }
    if (events.size() > kMaxImportEvents) {
        result.problem = ImportProblem::kTooManyEvents;
        return result;
    }
    for (const Json::Value& event : events) {
        if (!IsKnownEvent(event)) {
            result.problem = ImportProblem::kUnknownEvent;
            return result;
        }
    }
    result.events = EventsFromJson(events);
    return result;
}

ImportedMacro ReadImportFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text;
    if (in) {
        // One byte past the limit tells a file that is too large from one that just fits.
        text.resize(kMaxImportBytes + 1);
        in.read(text.data(), static_cast<std::streamsize>(text.size()));
        text.resize(static_cast<size_t>(in.gcount()));
    }
    if (!in && !in.eof()) {
        return {ImportProblem::kUnreadable, {}};
    }
    if (text.size() > kMaxImportBytes) {
        return {ImportProblem::kUnreadable, {}};
    }
    return ParseImport(text);
}

std::string_view ImportProblemText(ImportProblem problem) {
    switch (problem) {
        case ImportProblem::kNone:
            return {};
        case ImportProblem::kUnreadable:
            return "macro_import_unreadable";
        case ImportProblem::kNotJson:
        case ImportProblem::kNoEvents:
            return "macro_import_not_macro";
        case ImportProblem::kTooManyEvents:
            return "macro_import_too_long";
        case ImportProblem::kUnknownEvent:
            return "macro_import_unknown_event";
    }
    return {};
}

MacroUsage MeasureUsage(std::span<const std::vector<MacroEvent>> entries, size_t capacity) {
    MacroUsage usage;
    usage.bytes = ImageSize(entries);
    if (entries.empty()) {
        usage.bytes = 0;
        return usage;
    }
    // Header and offset table first, then each record in list order: the first record to end past the
    // capacity names the macro that does not fit.
    size_t end = kImageHeaderSize + 2 * entries.size();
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
        for (size_t j = i + 1; j < events.size() && !released; ++j) {
            released = !events[j].down && events[j].type == press.type && events[j].button == press.button;
        }
        unreleased[i] = !released;
    }
    return unreleased;
}

}  // namespace macro
