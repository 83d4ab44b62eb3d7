/*
 * Runs the light-frames debug command. Parse fills a Request from the arguments, MakeLighting
 * builds the lighting object for the chosen device kind, and the mode is started once. After that,
 * one line is printed per computed frame. Parse must succeed first, because MakeLighting treats
 * every kind other than keyboard and mouse as a pad and relies on Parse allowing only the four
 * names. Each frame is computed at the absolute time k times the frame length, so the output
 * depends only on the arguments and, for the keyboard, on the seed.
 */
#include "tools/ctl/CtlLightFrames.h"

#include <fmt/format.h>

#include <memory>
#include <optional>
#include <ostream>

#include "device/lighting/DeviceLighting.h"
#include "device/lighting/KeyboardLighting.h"
#include "device/lighting/LightClock.h"
#include "device/lighting/LightTables.h"
#include "tools/ctl/Ctl.h"
#include "tools/ctl/CtlOptions.h"

namespace ctl {
namespace {

constexpr std::string_view kName = "light-frames";
// Enough for any look at an effect's cycle; keeps a typo from printing for hours.
constexpr uint32_t kMaxFrames = 1000000;

// Prints the problem followed by the full usage line and returns the usage exit code, so every
// argument error is reported the same way.
int UsageError(std::ostream& err, std::string_view problem) {
    PrintError(err, fmt::format("{} (usage: debug {} {})", problem, kName, kLightFramesUsage));
    return kExitUsage;
}

struct Request {
    std::string kind;
    // Mode and frame count are optional so that Parse can tell a missing required option from one
    // given as 0.
    std::optional<uint32_t> mode;
    std::optional<uint32_t> frames;
    // Starting values for options that are not given; the mode field is overwritten from `mode` at
    // the end of Parse.
    lighting::LightSetting setting{0, 4, 2, 1, 0, 0xFF, 0, 0};
    uint32_t seed = 1;
};

// Prefixes the two digits with 0x and lets ParseNumber read them; for example "ff" becomes "0xff",
// which is 255. Two hex digits never exceed the 0xFF cap, so a caller that has already checked the
// digits may dereference the result directly.
std::optional<uint8_t> HexByte(std::string_view two) {
    auto n = ParseNumber(fmt::format("0x{}", two), 0xFF);
    return n ? std::optional<uint8_t>(static_cast<uint8_t>(*n)) : std::nullopt;
}

// Fills `request` from the arguments; on failure returns the problem.
std::optional<std::string> Parse(const std::vector<std::string>& args, Request& request) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& option = args[i];
        if (option == "--multicolour") {
            request.setting.multiColour = 1;
            continue;
        }
        // Every option left after --multicolour takes a value. The name is checked first, so an
        // unknown word is reported as unknown rather than as missing its value.
        if (option != "--kind" && option != "--mode" && option != "--brightness" && option != "--speed" &&
            option != "--direction" && option != "--colour" && option != "--frames" && option != "--seed") {
            return fmt::format("unknown argument '{}'", option);
        }
        if (i + 1 == args.size()) {
            return fmt::format("{} needs a value", option);
        }
        // Advances i past the value, so the loop resumes at the next option; a repeated option
        // overwrites the earlier value.
        const std::string& value = args[++i];
        if (option == "--kind") {
            if (value != "mouse" && value != "keyboard" && value != "mousepad" && value != "headset") {
                return fmt::format("--kind takes mouse, keyboard, mousepad or headset, not '{}'", value);
            }
            request.kind = value;
        } else if (option == "--colour") {
            // The length and digits are checked here because HexByte alone does not enforce six
            // digits. For example, ff8000 gives red 255, green 128 and blue 0.
            const bool hex =
                value.size() == 6 && value.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
            if (!hex) {
                return fmt::format("--colour takes six hex digits RRGGBB, not '{}'", value);
            }
            request.setting.red = *HexByte(value.substr(0, 2));
            request.setting.green = *HexByte(value.substr(2, 2));
            request.setting.blue = *HexByte(value.substr(4, 2));
        } else if (option == "--seed") {
            auto n = ParseNumber(value, 0xFFFFFFFFu);
            if (!n) {
                return fmt::format("--seed takes a number, not '{}'", value);
            }
            request.seed = *n;
        } else if (option == "--frames") {
            // Values above kMaxFrames are rejected; 0 is accepted and makes the frame loop print
            // nothing.
            auto n = ParseNumber(value, kMaxFrames);
            if (!n) {
                return fmt::format("--frames takes a number up to {}, not '{}'", kMaxFrames, value);
            }
            request.frames = n;
        } else if (option == "--mode" || option == "--direction") {
            auto n = ParseNumber(value, 255);
            if (!n) {
                return fmt::format("{} takes a number 0-255, not '{}'", option, value);
            }
            if (option == "--mode") {
                request.mode = n;
            } else {
                request.setting.direction = static_cast<uint8_t>(*n);
            }
        } else {
            // Only --brightness and --speed reach this branch, and both take a level from 0 to 4.
            auto n = ParseNumber(value, 4);
            if (!n) {
                return fmt::format("{} takes a level 0-4, not '{}'", option, value);
            }
            (option == "--brightness" ? request.setting.brightness : request.setting.speed) =
                static_cast<uint8_t>(*n);
        }
    }
    // Required options are checked only after the whole list has been read, so options may appear
    // in any order.
    if (request.kind.empty()) {
        return std::string("--kind is required");
    }
    if (!request.mode) {
        return std::string("--mode is required");
    }
    if (!request.frames) {
        return std::string("--frames is required");
    }
    // The narrowing loses nothing because --mode was capped at 255.
    request.setting.mode = static_cast<uint8_t>(*request.mode);
    return std::nullopt;
}

// Only the keyboard receives the seed; mouse and pad lighting are built without one, so --seed has
// no effect for them.
std::unique_ptr<lighting::DeviceLighting> MakeLighting(const Request& request) {
    if (request.kind == "keyboard") {
        auto keyboard = std::make_unique<lighting::KeyboardLighting>();
        keyboard->SeedRandom(request.seed);
        return keyboard;
    }
    if (request.kind == "mouse") {
        return std::make_unique<lighting::MouseLighting>();
    }
    // Reached only for mousepad and headset, since Parse allows no other kind.
    return std::make_unique<lighting::PadLighting>(request.kind == "mousepad"
                                                       ? lighting::PadLighting::kMousePadLights
                                                       : lighting::PadLighting::kHeadsetLights);
}

}  // namespace

int RunLightFrames(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    Request request;
    if (auto problem = Parse(args, request)) {
        return UsageError(err, *problem);
    }
    auto lighting = MakeLighting(request);
    lighting->StartMode(request.setting);
    // Frame spacing in milliseconds is the interval for the chosen speed, in ticks, times the tick
    // length. The 64-bit width keeps k * frameMs from overflowing across up to a million frames.
    const uint64_t frameMs = uint64_t{lighting::FrameInterval(request.setting.speed)} * lighting::kTickMs;
    // Sized once from the light count; CopyValues refills it for every frame.
    std::vector<lighting::LightValue> values(lighting->LightCount());
    std::string line;
    for (uint32_t k = 0; k < *request.frames; ++k) {
        lighting->ComputeFrame(k * frameMs);
        lighting->CopyValues(values);
        line.clear();
        for (size_t i = 0; i < values.size(); ++i) {
            const auto& v = values[i];
            // Each light becomes eight hex digits (red, green, blue, then brightness), separated
            // by single spaces with none before the first light.
            fmt::format_to(std::back_inserter(line), "{}{:02x}{:02x}{:02x}{:02x}", i == 0 ? "" : " ", v.red,
                           v.green, v.blue, v.brightness);
        }
        line.push_back('\n');
        out << line;
    }
    // If the output stream failed while printing, the command returns the device exit code instead
    // of success.
    return out ? kExitOk : kExitDevice;
}

}  // namespace ctl
