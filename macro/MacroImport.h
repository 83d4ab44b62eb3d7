#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "macro/MacroEvent.h"

// A ".mac" file a user offers for import comes from anywhere: it is taken only when it is what the program
// itself writes, within limits, and otherwise changes nothing.
namespace macro {

inline constexpr size_t kMaxImportEvents = 2000;
inline constexpr size_t kMaxImportBytes = 1u << 20;

enum class ImportProblem {
    kNone,
    kUnreadable,     // missing, unreadable, or larger than kMaxImportBytes
    kNotJson,        // not a JSON object
    kNoEvents,       // no "Events" array
    kTooManyEvents,  // more than kMaxImportEvents
    kUnknownEvent,   // an element that is not an event object of a known type
};

struct ImportedMacro {
    ImportProblem problem = ImportProblem::kNone;
    std::vector<MacroEvent> events;
};

// A ".mac" file offered for import: a JSON object with an "Events" array of event objects of the known
// types (1, 2, 3, 4, 5, 9, 10), each with integer "Type" and "Button", a string "Action" and a "Delay".
ImportedMacro ReadImportFile(const std::string& path);
ImportedMacro ParseImport(std::string_view text);
// The language key of the message that refuses an import.
std::string_view ImportProblemText(ImportProblem problem);

}  // namespace macro
