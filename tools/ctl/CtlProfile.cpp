/*
 * Runs the profile command group, which edits the on-disk profile store for one device kind.
 * RunProfile parses the action words and --kind. It refuses any action other than list or export
 * while the program holds its instance lock, then makes sure the kind's folder exists and loads
 * the profile list. It then runs the single action through ProfileStore. Every successful action
 * ends by printing the resulting list, so list itself is only the load followed by the print.
 */
#include "tools/ctl/CtlProfile.h"

#include <fmt/format.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/Folders.h"
#include "platform/linux/SingleInstance.h"
#include "profiles/JsonRead.h"
#include "profiles/ProfileStore.h"

namespace ctl {
namespace {

// Printed after every usage error from this group.
constexpr const char* kUsage =
    "  profile list|add|copy|delete|reset --kind KIND\n"
    "  profile rename NAME --kind KIND\n"
    "  profile select N --kind KIND      N counts from 0\n"
    "  profile import FILE --kind KIND\n"
    "  profile export FILE --kind KIND   KIND: mouse, keyboard, mousepad or headset";

int Usage(std::ostream& err, std::string_view message) {
    return PrintUsageError(err, message, kUsage);
}

// Parse fails whenever --kind is missing, so the Mouse default never reaches RunProfile.
struct ProfileCommand {
    std::string action;
    std::string argument;
    profiles::ProfileKind kind = profiles::ProfileKind::Mouse;
};

struct Action {
    std::string_view name;
    bool takesArgument;
};
// Whether each action takes exactly one positional word after its name; Parse uses this to check
// the word count.
constexpr Action kActions[] = {{"list", false},   {"add", false},   {"copy", false},
                               {"delete", false}, {"reset", false}, {"rename", true},
                               {"select", true},  {"import", true}, {"export", true}};

std::optional<ProfileCommand> Parse(const std::vector<std::string>& args, std::string& error) {
    ProfileCommand command;
    std::optional<std::string> kind;
    std::vector<std::string> words;
    // --kind may appear anywhere among the words, either as two arguments or as --kind=VALUE; the
    // last one given wins.
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--kind") {
            if (i + 1 >= args.size()) {
                error = "--kind needs a value";
                return std::nullopt;
            }
            kind = args[++i];
        } else if (args[i].rfind("--kind=", 0) == 0) {
            kind = args[i].substr(7);
        } else {
            words.push_back(args[i]);
        }
    }
    if (words.empty()) {
        error = "profile needs a command";
        return std::nullopt;
    }
    const Action* action = nullptr;
    for (const Action& a : kActions) {
        if (a.name == words[0]) {
            action = &a;
        }
    }
    if (!action) {
        error = fmt::format("unknown profile command \"{}\"", words[0]);
        return std::nullopt;
    }
    // Checked before --kind, so a wrong word count is reported first; for example, "rename" with
    // no name fails here.
    if (words.size() != (action->takesArgument ? 2u : 1u)) {
        error = fmt::format("profile {} takes {}", action->name,
                            action->takesArgument ? "one argument" : "no argument");
        return std::nullopt;
    }
    if (!kind) {
        error = "profile needs --kind mouse|keyboard|mousepad|headset";
        return std::nullopt;
    }
    const auto parsedKind = profiles::ParseProfileKind(*kind);
    if (!parsedKind) {
        error = fmt::format("unknown kind \"{}\" (mouse, keyboard, mousepad or headset)", *kind);
        return std::nullopt;
    }
    command.action = words[0];
    command.argument = action->takesArgument ? words[1] : std::string();
    command.kind = *parsedKind;
    return command;
}

// One line a profile: index, name, identifier, and "*" on the selected one (tab-separated: names may hold
// spaces).
void PrintList(const profiles::ProfileStore& store, std::ostream& out) {
    const Json::Value& list = store.ProfileList();
    const Json::Value& entries = profiles::Member(list, "profilelist");
    // Each row's position is compared with the selected index, and only an equal position gets the
    // trailing tab and star.
    const int64_t selected = profiles::IntOf(list, "profileselect");
    for (size_t i = 0; i < entries.size(); ++i) {
        const Json::Value& entry = profiles::Element(entries, i);
        out << i << '\t' << profiles::TextOf(entry, "profilename") << '\t'
            << profiles::TextOf(entry, "profileUUID") << (static_cast<int64_t>(i) == selected ? "\t*" : "")
            << '\n';
    }
}

// Dispatches one action to the store. Each store call reports success as a bool and leaves its
// reason in LastError. "list" has no branch here and so counts as success.
bool Run(profiles::ProfileStore& store, const ProfileCommand& command, std::string& error) {
    const std::string& a = command.action;
    bool ok = true;
    if (a == "add") {
        // The new profile is appended and then selected as the last entry, so add also switches to
        // it; && skips the select if the add failed.
        ok = store.AddProfile() && store.SelectProfile(static_cast<int>(store.Entries().size()) - 1);
    } else if (a == "copy") {
        ok = store.CopyProfile();
    } else if (a == "delete") {
        ok = store.DeleteProfile();
    } else if (a == "reset") {
        ok = store.ResetProfile();
    } else if (a == "rename") {
        ok = store.RenameProfile(command.argument);
    } else if (a == "select") {
        // Capped at INT_MAX so the cast to int cannot go negative. Whether the index exists is
        // left to SelectProfile.
        const auto index = ParseNumber(command.argument, 0x7FFFFFFF);
        if (!index) {
            error = fmt::format("\"{}\" is not a profile index", command.argument);
            return false;
        }
        ok = store.SelectProfile(static_cast<int>(*index));
    } else if (a == "import") {
        ok = store.ImportProfile(command.argument);
    } else if (a == "export") {
        ok = store.ExportProfile(command.argument);
    }
    if (!ok) {
        error = store.LastError();
    }
    return ok;
}

}  // namespace

int RunProfile(const CtlOptions& options, const CtlContext&, std::ostream& out, std::ostream& err) {
    std::string error;
    const auto command = Parse(options.args, error);
    if (!command) {
        return Usage(err, error);
    }
    // The running program's profile panel keeps the list in memory and writes it back, so a change made
    // under it would be lost or would undo the user's work in the window.
    const bool changesFolder = command->action != "list" && command->action != "export";
    // If the instance folder cannot be determined, the running check is skipped and the change
    // goes ahead.
    if (changesFolder) {
        if (const auto runtime = platform::InstanceFolder();
            runtime && platform::IsInstanceRunning(*runtime)) {
            PrintError(err,
                       "MouseSorvek is running; close it (tray menu, exit) and try again, or make the "
                       "change in its profile panel");
            return kExitDevice;
        }
    }
    // Each kind has its own folder under the user folder, named by its device key. Its default
    // data file uses the same key plus ".Json" in the default data folder.
    const std::string key(profiles::DeviceKey(command->kind));
    const std::string folder = folders::UserFolder() + key + "/";
    if (!folders::EnsureFolder(folder)) {
        PrintError(err, fmt::format("cannot create the profile folder {}", folder));
        return kExitDevice;
    }
    profiles::ProfileStore store(command->kind, folder, folders::DefaultDataFolder() + key + ".Json");
    // PrintList reads the loaded list afterwards, so every action, including list, depends on this
    // load.
    store.LoadProfileList();
    if (!Run(store, *command, error)) {
        PrintError(err, error);
        return kExitDevice;
    }
    PrintList(store, out);
    return kExitOk;
}

}  // namespace ctl
