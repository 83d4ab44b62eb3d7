/*
 * Builds the form body of an update check and reads the service's JSON answer into an UpdateInfo.
 * Versions travel in hexadecimal for devices and in decimal for the application. Digits,
 * CurrentVersionText and ParseVersionNumber convert both ways, and the new version is compared
 * with the current one as signed 32-bit numbers. Untrusted text passes IsValidUtf8 before parsing
 * and again for each member, so every string stored in UpdateInfo is valid UTF-8 without zero
 * bytes.
 */
#include "update/UpdateAnswer.h"

#include <json/reader.h>
#include <json/value.h>

#include <charconv>
#include <exception>
#include <memory>

namespace update {
namespace {

// Gives unsigned digits without leading zeros. 16 bytes hold the 8 hex or 10 decimal digits of any
// uint32_t, and a negative int cast first, e.g. -1, gives ffffffff.
std::string Digits(uint32_t value, int base) {
    char buffer[16];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, base);
    return std::string(buffer, result.ptr);
}

// A text member, or empty when it is missing, not a string, or not plain UTF-8 text.
std::string TextMember(const Json::Value& root, const char* name) {
    const Json::Value& value = root[name];
    if (!value.isString()) {
        return {};
    }
    std::string text = value.asString();
    if (text.find('\0') != std::string::npos || !IsValidUtf8(text)) {
        return {};
    }
    return text;
}

}  // namespace

std::string BuildUpdateRequestBody(std::string_view appKey, int currentVersion, bool hexadecimal) {
    std::string body = "app_key=";
    body += appKey;
    body += "&version=";
    body += hexadecimal ? Digits(static_cast<uint32_t>(currentVersion), 16) : std::to_string(currentVersion);
    // The terminating zero is part of the body and counts in its size: version 0x100 in hex gives
    // app_key=KEY&version=100 followed by one zero byte.
    body.push_back('\0');
    return body;
}

std::string CurrentVersionText(int currentVersion, bool hexadecimal) {
    if (!hexadecimal) {
        return "V" + std::to_string(currentVersion);
    }
    std::string digits = Digits(static_cast<uint32_t>(currentVersion), 16);
    // Pads to at least four digits: 0x100 becomes V0100, while 0x12345 stays V12345.
    if (digits.size() < 4) {
        digits.insert(0, 4 - digits.size(), '0');
    }
    return "V" + digits;
}

std::optional<uint32_t> ParseVersionNumber(std::string_view text, bool hexadecimal) {
    const int base = hexadecimal ? 16 : 10;
    uint32_t value = 0;
    const char* end = text.data() + text.size();
    auto result = std::from_chars(text.data(), end, value, base);
    // from_chars also takes a leading '-' for signed types only, so a sign is already refused here.
    if (text.empty() || result.ec != std::errc() || result.ptr != end || value > 0x7fffffffu) {
        return std::nullopt;
    }
    return value;
}

bool ParseUpdateAnswer(std::string_view answer, int currentVersion, bool hexadecimal, UpdateInfo& info) {
    // Only the text before a first zero byte is parsed.
    if (const auto zero = answer.find('\0'); zero != std::string_view::npos) {
        answer = answer.substr(0, zero);
    }
    if (!IsValidUtf8(answer)) {
        return false;
    }
    Json::CharReaderBuilder builder;
    builder["allowComments"] = true;
    builder["collectComments"] = false;
    builder["stackLimit"] = 64;  // the answer is one flat object; deeper nesting is refused early
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    try {
        if (!reader->parse(answer.data(), answer.data() + answer.size(), &root, nullptr) ||
            !root.isObject()) {
            return false;
        }
    } catch (const std::exception&) {
        return false;  // the reader throws on nesting deeper than the stack limit
    }

    info.downloadAddress = TextMember(root, "path");
    info.name = TextMember(root, "name");
    info.versionName = TextMember(root, "version_name");
    const std::string version = TextMember(root, "version");
    // Set from the version member, then replaced by version_name when versions are decimal.
    info.newVersionText = "V" + version;
    const Json::Value& deviceId = root["device_id"];
    info.deviceId = deviceId.isInt() ? deviceId.asInt() : 0;

    // A missing or malformed version counts as 0, which reads as up to date for any non-negative
    // current version.
    const uint32_t newVersion = ParseVersionNumber(version, hexadecimal).value_or(0);
    info.currentVersionText = CurrentVersionText(currentVersion, hexadecimal);
    if (!hexadecimal) {
        info.newVersionText = info.versionName;
    }
    info.status = static_cast<int32_t>(newVersion) > currentVersion ? kStatusNewer : kStatusUpToDate;
    return true;
}

bool IsValidUtf8(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        const unsigned char c = *p;
        size_t length = 0;
        uint32_t codePoint = 0;
        if (c < 0x80) {
            ++p;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            length = 2;
            codePoint = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3;
            codePoint = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4;
            codePoint = c & 0x07;
        } else {
            return false;
        }
        if (static_cast<size_t>(end - p) < length) {
            return false;
        }
        for (size_t i = 1; i < length; ++i) {
            if ((p[i] & 0xC0) != 0x80) {
                return false;
            }
            codePoint = (codePoint << 6) | (p[i] & 0x3F);
        }
        // Holds the smallest code point for each length, which refuses overlong forms such as C0
        // 80 for zero. Surrogates and values past 0x10FFFF are refused too.
        static constexpr uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (codePoint < kSmallest[length] || codePoint > 0x10FFFF ||
            (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
            return false;
        }
        p += length;
    }
    return true;
}

}  // namespace update
