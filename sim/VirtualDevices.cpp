/*
 * Turns a comma-separated kind list into DeviceKind values and builds a SimBus from them. Both
 * steps check kinds against kVirtualKinds. Parsing compares each trimmed name with DeviceKindName
 * and rejects repeats. MakeVirtualBus attaches in the given order and skips other kinds without
 * any error.
 */
#include "sim/SimBus.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

namespace sim {
namespace {

// A kind missing here is both unknown to the parser and skipped by MakeVirtualBus.
constexpr std::array<DeviceKind, 4> kVirtualKinds = {DeviceKind::Mouse, DeviceKind::Keyboard,
                                                     DeviceKind::MousePad, DeviceKind::Headset};

// A blank or all-space piece gives an empty view, which the parser reports as an empty kind.
std::string_view Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

}  // namespace

bool ParseVirtualKinds(std::string_view text, std::vector<DeviceKind>& kinds, std::string& error) {
    kinds.clear();
    error.clear();
    std::vector<DeviceKind> parsed;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        // On the last piece comma is npos, so substr takes the rest. For example,
        // "mouse,,keyboard" or "mouse," yields an empty second name and fails.
        const std::string_view name = Trim(
            text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (name.empty()) {
            error = "empty device kind in the list (expected mouse, keyboard, mousepad or headset)";
            return false;
        }
        const auto kind = std::find_if(kVirtualKinds.begin(), kVirtualKinds.end(),
                                       [&](DeviceKind k) { return name == DeviceKindName(k); });
        if (kind == kVirtualKinds.end()) {
            error =
                fmt::format("unknown device kind '{}' (expected mouse, keyboard, mousepad or headset)", name);
            return false;
        }
        if (std::find(parsed.begin(), parsed.end(), *kind) != parsed.end()) {
            error = fmt::format("device kind '{}' given more than once", name);
            return false;
        }
        parsed.push_back(*kind);
        if (comma == std::string_view::npos) {
            break;
        }
        start = comma + 1;
    }
    // Only a fully valid list reaches kinds; every earlier return leaves it cleared.
    kinds = std::move(parsed);
    return true;
}

std::shared_ptr<SimBus> MakeVirtualBus(const std::vector<DeviceKind>& kinds) {
    auto bus = std::make_shared<SimBus>();
    for (DeviceKind kind : kinds) {
        if (std::find(kVirtualKinds.begin(), kVirtualKinds.end(), kind) != kVirtualKinds.end()) {
            bus->Attach(kind);
        }
    }
    return bus;
}

}  // namespace sim
