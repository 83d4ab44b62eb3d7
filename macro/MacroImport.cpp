/*
 * Checks a user-offered macro file before any of it is used. ReadImportFile reads at most one byte
 * beyond kMaxImportBytes and hands the text to ParseImport. ParseImport tests size, JSON shape,
 * event count and every event in turn, and stops at the first problem. Events are converted only
 * after all of them have passed. A refused import carries a problem and no events, and
 * ImportProblemText turns that problem into the key of the message shown.
 */
#include "macro/MacroImport.h"

#include <json/reader.h>

#include <fstream>
#include <memory>

namespace macro {
namespace {

constexpr int kKnownTypes[] = {1, 2, 3, 4, 5, 9, 10};

// An event passes only as an object whose Type is one of kKnownTypes and whose Button, Action and
// Delay have the expected types. Delay may be text or an integral number, but a boolean is
// refused.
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
    // A parse error and a thrown exception both leave parsed false, so either one reads as
    // kNotJson.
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
    // A missing member reads as null, which is not an array, so it gives kNoEvents.
    const Json::Value& events = root["Events"];
    if (!events.isArray()) {
        result.problem = ImportProblem::kNoEvents;
        return result;
    }
    if (events.size() > kMaxImportEvents) {
        result.problem = ImportProblem::kTooManyEvents;
        return result;
    }
    // One unknown event refuses the whole file, so nothing is ever partly imported.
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
    // Reading past the end of a shorter file sets eof together with failbit, which is the normal
    // case. A failure without eof, including a file that did not open, counts as unreadable.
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
        // Both kinds of wrong file get the same message.
        case ImportProblem::kNoEvents:
            return "macro_import_not_macro";
        case ImportProblem::kTooManyEvents:
            return "macro_import_too_long";
        case ImportProblem::kUnknownEvent:
            return "macro_import_unknown_event";
    }
    return {};
}

}  // namespace macro
