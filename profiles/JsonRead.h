#pragma once

// Type-safe reading of user-editable JSON: a member of the wrong type reads as missing, never throws.

#include <json/value.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace profiles {

// The member, or a null value when `object` is not an object or lacks it.
const Json::Value& Member(const Json::Value& object, const char* key);
// The element, or a null value when `array` is not an array or is too short.
const Json::Value& Element(const Json::Value& array, size_t index);

// An integer member; anything else (missing, string, object, fraction) reads as 0.
int64_t IntOf(const Json::Value& object, const char* key);
inline uint8_t ByteOf(const Json::Value& object, const char* key) {
    return static_cast<uint8_t>(IntOf(object, key));
}
inline uint16_t WordOf(const Json::Value& object, const char* key) {
    return static_cast<uint16_t>(IntOf(object, key));
}
// A boolean, or a number read as "non-zero"; anything else is false.
bool BoolOf(const Json::Value& object, const char* key);
// A string member that is valid UTF-8 without zero bytes; anything else reads as empty.
std::string TextOf(const Json::Value& object, const char* key);

bool IsValidUtf8(std::string_view text);

// Identifiers become file names: only a plain name (no folder separator, not "." or "..", not empty,
// no zero byte) may be used as one.
bool IsPlainName(std::string_view name);

// The member as an object or array, replacing a member of the wrong type so a setter never throws.
Json::Value& WritableMember(Json::Value& parent, const char* key, Json::ValueType type);
// `value` itself made an object when it is anything else.
Json::Value& AsObject(Json::Value& value);
// The element of an array member, the member made an array first.
Json::Value& WritableElement(Json::Value& array, size_t index);

}  // namespace profiles
