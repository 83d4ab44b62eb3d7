/*
 * Runs the macro and key-name computations without a device. macro-encode parses one JSON event
 * and prints EncodeEvent's record as hex. macro-block builds the block of a macro folder for a
 * given capacity and prints its bytes or the numeric result. key-name resolves a three-byte key
 * code to its display name, using the saved language texts and, with --kind, that device's macro
 * list. Every argument problem is one error line with the usage and kExitUsage. Failing to
 * allocate the block or to read the language texts gives kExitDevice.
 */
#include "tools/ctl/CtlDebugMacro.h"

#include <fmt/format.h>
#include <json/reader.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <span>

#include "app/SavedLanguage.h"
#include "macro/KeyNames.h"
#include "macro/MacroImage.h"
#include "macro/MacroStore.h"
#include "platform/Folders.h"
#include "profiles/ProfileStore.h"
#include "tools/ctl/Ctl.h"
#include "tools/ctl/CtlOptions.h"
#include "ui/ResourceManager.h"

namespace ctl {
namespace {

// Two lower-case digits per byte, high nibble first, with no separators: {0x0A, 0xFF} gives
// "0aff", and an empty span gives "".
std::string Hex(std::span<const uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (uint8_t b : bytes) {
        text.push_back(kDigits[b >> 4]);
        text.push_back(kDigits[b & 0x0F]);
    }
    return text;
}

// Appends the subcommand's usage to the problem, e.g. "... (usage: debug macro-block FOLDER
// CAPACITY)".
int UsageError(std::ostream& err, std::string_view name, std::string_view usage, std::string_view problem) {
    PrintError(err, fmt::format("{} (usage: debug {} {})", problem, name, usage));
    return kExitUsage;
}

// The count must match exactly; otherwise the error is printed here and false returned. Two
// arguments to macro-encode give "macro-encode takes 1 argument, not 2".
bool ArgumentCount(const std::vector<std::string>& args, size_t count, std::ostream& err,
                   std::string_view name, std::string_view usage) {
    if (args.size() == count) {
        return true;
    }
    UsageError(
        err, name, usage,
        fmt::format("{} takes {} argument{}, not {}", name, count, count == 1 ? "" : "s", args.size()));
    return false;
}

}  // namespace

int RunMacroEncode(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    constexpr std::string_view kName = "macro-encode";
    if (!ArgumentCount(args, 1, err, kName, kMacroEncodeUsage)) {
        return kExitUsage;
    }
    Json::CharReaderBuilder builder;
    Json::Value event;
    std::string errors;
    const std::string& text = args[0];
    bool parsed = false;
    // Any exception leaves parsed false, so it ends as the same invalid-JSON usage error.
    try {
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        parsed = reader->parse(text.data(), text.data() + text.size(), &event, &errors);
    } catch (const std::exception&) {
        // The reader throws on nesting deeper than its stack limit.
    }
    if (!parsed) {
        return UsageError(err, kName, kMacroEncodeUsage, "EVENT_JSON is not valid JSON");
    }
    // Valid JSON that is not an object, such as a number or an array, is rejected before
    // EventFromJson sees it.
    if (!event.isObject()) {
        return UsageError(
            err, kName, kMacroEncodeUsage,
            R"(EVENT_JSON must be an object, e.g. {"Type":10,"Button":4,"Action":"down","Delay":"120"})");
    }
    const macro::EventRecord record = macro::EncodeEvent(macro::EventFromJson(event));
    out << Hex(record) << '\n';
    return kExitOk;
}

int RunMacroBlock(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    constexpr std::string_view kName = "macro-block";
    if (!ArgumentCount(args, 2, err, kName, kMacroBlockUsage)) {
        return kExitUsage;
    }
    std::error_code ec;
    if (!std::filesystem::is_directory(args[0], ec)) {
        return UsageError(err, kName, kMacroBlockUsage, fmt::format("'{}' is not a folder", args[0]));
    }
    // The capacity may be any value up to UINT32_MAX. A value over that, or text that is not a
    // number, is rejected.
    const auto capacity = ParseNumber(args[1], UINT32_MAX);
    if (!capacity) {
        return UsageError(err, kName, kMacroBlockUsage,
                          fmt::format("CAPACITY '{}' is not a number of bytes", args[1]));
    }
    const macro::BuiltImage block = macro::BuildMacroBlock(args[0], *capacity);
    // Only an allocation failure counts as an error here; every other result is printed as output.
    if (block.result == macro::kImageAllocationFailed) {
        PrintError(err, "the macro block could not be allocated");
        return kExitDevice;
    }
    // A nonzero result is printed as a number even when bytes came back. A zero result with no
    // bytes prints "0".
    if (block.result != 0 || block.bytes.empty()) {
        out << block.result << '\n';
    } else {
        out << Hex(block.bytes) << '\n';
    }
    return kExitOk;
}

int RunKeyName(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    constexpr std::string_view kName = "key-name";
    std::vector<std::string> codeArgs;
    std::optional<profiles::ProfileKind> kind;
    // "--kind" may appear anywhere, and more than once, in which case the last value wins. All
    // other arguments keep their order as the code: "1 --kind mouse 2 3" gives the code {1,2,3}.
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--kind") {
            codeArgs.push_back(args[i]);
            continue;
        }
        if (++i == args.size()) {
            return UsageError(err, kName, kKeyNameUsage, "--kind needs a value");
        }
        kind = profiles::ParseProfileKind(args[i]);
        // Any value not parsing to Mouse or Keyboard is rejected, including one that does not
        // parse at all.
        if (kind != profiles::ProfileKind::Mouse && kind != profiles::ProfileKind::Keyboard) {
            return UsageError(err, kName, kKeyNameUsage,
                              fmt::format("unknown kind \"{}\" (mouse or keyboard)", args[i]));
        }
    }
    if (!ArgumentCount(codeArgs, 3, err, kName, kKeyNameUsage)) {
        return kExitUsage;
    }
    uint8_t bytes[3] = {};
    for (size_t i = 0; i < 3; ++i) {
        // Each of TYPE, P1 and P2 must fit a byte, so 256 is rejected.
        const auto value = ParseNumber(codeArgs[i], 0xFF);
        if (!value) {
            return UsageError(err, kName, kKeyNameUsage,
                              fmt::format("'{}' is not a byte (0-255, decimal or 0x-hex)", codeArgs[i]));
        }
        bytes[i] = static_cast<uint8_t>(*value);
    }
    ui::ResourceManager resources;
    resources.SetSkinFolder(folders::DataFolder() + "skin/");
    std::string error;
    if (!app::LoadSavedLanguageTexts(resources, app::SettingsFile::InUserFolder(),
                                     app::DefaultLanguageListPath(), &error)) {
        PrintError(err, fmt::format("the language texts could not be read: {}", error));
        return kExitDevice;
    }
    std::vector<std::string> macroNames;
    // Macro names are read only with --kind, from the device's folder under the user folder.
    // Without --kind the list stays empty.
    if (kind) {
        const std::string folder = folders::UserFolder() + std::string(profiles::DeviceKey(*kind)) + "/";
        for (const macro::MacroEntry& entry : macro::MacroStore(folder).ReadList()) {
            macroNames.push_back(entry.name);
        }
    }
    // A keyboard and no --kind both use the general rules; only the mouse has rules of its own.
    const auto rules = kind == profiles::ProfileKind::Mouse ? keycodes::KeyNameRules::Mouse
                                                            : keycodes::KeyNameRules::General;
    const auto name = keycodes::KeyCodeDisplayName(
        {bytes[0], bytes[1], bytes[2]}, macroNames,
        [&](std::string_view id) { return resources.GetText(id).value_or(std::string(id)); }, rules);
    // A code without a name prints nothing and still exits with kExitOk.
    if (name) {
        out << name->text;
        for (const auto id : name->textIds) {
            out << '\t' << id;
        }
        out << '\n';
    }
    return kExitOk;
}

}  // namespace ctl
