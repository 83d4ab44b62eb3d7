// fuzz-sources: macro/MacroImport.cpp macro/MacroEvent.cpp
// A ".mac" file offered for import may hold any bytes: it is taken or refused, never crashes, and what
// is taken stays within the limits and reads back the same once written as the program writes macros.
#include <json/writer.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "macro/MacroImport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const macro::ImportedMacro imported = macro::ParseImport(text);
    if (imported.problem != macro::ImportProblem::kNone) {
        if (!imported.events.empty()) {
            abort();
        }
        return 0;
    }
    if (imported.events.size() > macro::kMaxImportEvents) {
        abort();
    }
    Json::Value root(Json::objectValue);
    root["Events"] = macro::EventsToJson(imported.events, macro::DelayForm::kText);
    const macro::ImportedMacro again =
        macro::ParseImport(Json::writeString(Json::StreamWriterBuilder(), root));
    if (again.problem != macro::ImportProblem::kNone || again.events != imported.events) {
        abort();
    }
    return 0;
}
