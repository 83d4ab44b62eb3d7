// fuzz-sources: update/UpdateAnswer.cpp
// fuzz-libs: jsoncpp
// The update service's answers are untrusted: any bytes must parse or be refused without a crash, and
// a parsed answer must leave only plain UTF-8 texts and one of the two statuses.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "update/UpdateAnswer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view answer(reinterpret_cast<const char*>(data), size);
    for (const bool hexadecimal : {true, false}) {
        update::UpdateInfo info;
        if (!update::ParseUpdateAnswer(answer, 0x0105, hexadecimal, info)) {
            continue;
        }
        for (const std::string* text :
             {&info.name, &info.versionName, &info.newVersionText, &info.downloadAddress}) {
            if (!update::IsValidUtf8(*text) || text->find('\0') != std::string::npos) {
                std::abort();
            }
        }
        if (info.status != update::kStatusNewer && info.status != update::kStatusUpToDate) {
            std::abort();
        }
    }
    return 0;
}
