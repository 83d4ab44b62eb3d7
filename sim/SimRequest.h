#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// "mousesorvekctl sim ..." plays the running program's simulated devices through its instance socket:
// one request line "MouseSorvekSim VERB KIND [ADDR LEN]", one answer line "ok TEXT" or "error TEXT".
namespace sim {

inline constexpr const char* kSimRequestName = "MouseSorvekSim";
inline constexpr std::string_view kSimReplyOk = "ok ";
inline constexpr std::string_view kSimReplyError = "error ";
// Three characters a byte on the answer line: well inside what one line may carry.
inline constexpr uint32_t kSimMaxReadLength = 4096;

struct SimVerb {
    std::string_view name;
    size_t argumentCount;  // the kind included
    std::string_view arguments;
};

inline constexpr SimVerb kSimVerbs[] = {
    {"unplug", 1, "KIND"},
    {"plug", 1, "KIND"},
    {"press-dpi", 1, "KIND"},
    {"read-mem", 3, "KIND ADDR LEN"},
    // The key table last written (before any write, what the device reports): one six-digit hex word
    // per slot on the answer line, which the tool prints one slot a line.
    {"read-keys", 1, "KIND"},
    // The keyboard: a key pressed and released at a picture position (0-125); its own lighting-mode key.
    {"press-key", 2, "KIND POSITION"},
    {"press-mode", 1, "KIND"},
    // Bytes (compact hex on the request line) written as the device's own buttons would, then 0x401.
    {"device-change", 3, "KIND ADDR HEX"},
    // The bytes of the macro or recoil area up to the highest ever written, as hex without spaces.
    {"read-area", 2, "KIND AREA"},
};

inline constexpr std::string_view kSimAreas[] = {"macro", "recoil"};

inline const SimVerb* FindSimVerb(std::string_view name) {
    for (const SimVerb& verb : kSimVerbs) {
        if (verb.name == name) {
            return &verb;
        }
    }
    return nullptr;
}

}  // namespace sim
