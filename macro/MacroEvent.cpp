/*
 * Converts macro events between the JSON members Type, Button, Action and Delay and the MacroEvent
 * struct, and encodes each event into the device's 4-byte record. Reading never fails: wrong or
 * missing members fall back to defaults, and delays are clamped into 0-65535 whether they are
 * written as text or as a number.
 */
#include "macro/MacroEvent.h"

#include <cmath>

namespace macro {
namespace {

constexpr const char* kType = "Type";
constexpr const char* kButton = "Button";
constexpr const char* kAction = "Action";
constexpr const char* kDelay = "Delay";
constexpr std::string_view kDown = "down";

int IntMember(const Json::Value& event, const char* name) {
    const Json::Value& value = event[name];
    return value.isInt() ? value.asInt() : 0;
}

}  // namespace

uint16_t ParseDelayText(std::string_view text) {
    size_t i = 0;
    // Blanks are space and '\t' through '\r'. Parsing stops at the first non-digit, so "  120ms"
    // reads as 120.
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    uint32_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + static_cast<uint32_t>(text[i] - '0');
        // Saturating keeps the uint32_t from overflowing on long digit runs; "99999" ends as
        // 65535.
        if (value > kMaxDelay) {
            value = kMaxDelay + 1;  // saturated: more digits cannot bring it back in range
        }
    }
    // The sign is applied only after the digits are read, so "-5" and "-0" both give 0.
    if (negative) {
        return 0;
    }
    return static_cast<uint16_t>(value > kMaxDelay ? kMaxDelay : value);
}

uint16_t ReadDelay(const Json::Value& delay) {
    if (delay.isString()) {
        const char* begin = nullptr;
        const char* end = nullptr;
        delay.getString(&begin, &end);
        return ParseDelayText(std::string_view(begin, static_cast<size_t>(end - begin)));
    }
    // A boolean reads as 0 rather than 1. Fractions are truncated, so 12.9 gives 12, while NaN and
    // anything at or below 0 give 0.
    if (delay.isNumeric() && !delay.isBool()) {
        const double value = delay.asDouble();
        if (std::isnan(value) || value <= 0) {
            return 0;
        }
        return value >= kMaxDelay ? kMaxDelay : static_cast<uint16_t>(value);
    }
    return 0;
}

MacroEvent EventFromJson(const Json::Value& event) {
    if (!event.isObject()) {
        return {};
    }
    MacroEvent result;
    result.type = IntMember(event, kType);
    result.button = IntMember(event, kButton);
    const Json::Value& action = event[kAction];
    // Only the exact string "down" marks a press; any other value or member type is read as a
    // release.
    result.down = action.isString() && action.asString() == kDown;
    result.delay = ReadDelay(event[kDelay]);
    return result;
}

std::vector<MacroEvent> EventsFromJson(const Json::Value& events) {
    std::vector<MacroEvent> result;
    if (!events.isArray()) {
        return result;
    }
    result.reserve(events.size());
    for (const auto& event : events) {
        result.push_back(EventFromJson(event));
    }
    return result;
}

Json::Value EventToJson(const MacroEvent& event, DelayForm form) {
    Json::Value json(Json::objectValue);
    json[kAction] = event.down ? "down" : "up";
    json[kButton] = event.button;
    // The text form writes plain decimal digits, which ParseDelayText reads back unchanged.
    json[kDelay] = form == DelayForm::kText ? Json::Value(std::to_string(event.delay))
                                            : Json::Value(static_cast<Json::UInt>(event.delay));
    json[kType] = event.type;
    return json;
}

Json::Value EventsToJson(const std::vector<MacroEvent>& events, DelayForm form) {
    Json::Value json(Json::arrayValue);
    for (const auto& event : events) {
        json.append(EventToJson(event, form));
    }
    return json;
}

EventRecord EncodeEvent(const MacroEvent& event) {
    // A delay of 300 (0x012C) gives the bytes 0x2C, 0x01. A type-10 press gives 0x8A, and a button
    // above 255 keeps only its low byte.
    return {static_cast<uint8_t>(event.delay & 0xFF), static_cast<uint8_t>(event.delay >> 8),
            static_cast<uint8_t>((event.type & 0x7F) | (event.down ? 0x80 : 0)),
            static_cast<uint8_t>(event.button & 0xFF)};
}

}  // namespace macro
