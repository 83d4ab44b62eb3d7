#include "profiles/JsonRead.h"

namespace profiles {

namespace {
const Json::Value& Null() {
    static const Json::Value null;
    return null;
}
}  // namespace

const Json::Value& Member(const Json::Value& object, const char* key) {
    if (!object.isObject()) {
        return Null();
    }
    const Json::Value* found = object.find(key, key + std::char_traits<char>::length(key));
    return found ? *found : Null();
}

const Json::Value& Element(const Json::Value& array, size_t index) {
    if (!array.isArray() || index >= array.size()) {
        return Null();
    }
    return array[static_cast<Json::ArrayIndex>(index)];
}

int64_t IntOf(const Json::Value& object, const char* key) {
    const Json::Value& v = Member(object, key);
    if (v.isInt64()) {
        return v.asInt64();
    }
    if (v.isUInt64()) {
        return static_cast<int64_t>(v.asUInt64());
    }
    if (v.isBool()) {
        return v.asBool() ? 1 : 0;
    }
    return 0;
}

bool BoolOf(const Json::Value& object, const char* key) {
    const Json::Value& v = Member(object, key);
    if (v.isBool()) {
        return v.asBool();
    }
    if (v.isInt64() || v.isUInt64()) {
        return v.asLargestInt() != 0 || v.asLargestUInt() != 0;
    }
    return false;
}

std::string TextOf(const Json::Value& object, const char* key) {
    const Json::Value& v = Member(object, key);
    if (!v.isString()) {
        return {};
    }
    std::string text = v.asString();
    if (text.find('\0') != std::string::npos || !IsValidUtf8(text)) {
        return {};
    }
    return text;
}

bool IsValidUtf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        size_t extra = 0;
        uint32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + extra >= text.size()) {
            return false;
        }
        for (size_t k = 1; k <= extra; ++k) {
            const auto d = static_cast<unsigned char>(text[i + k]);
            if ((d & 0xC0) != 0x80) {
                return false;
            }
            cp = (cp << 6) | (d & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF.
        if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF)) {
            return false;
        }
        i += extra + 1;
    }
    return true;
}

bool IsPlainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

Json::Value& WritableMember(Json::Value& parent, const char* key, Json::ValueType type) {
    Json::Value& member = AsObject(parent)[key];
    if (member.type() != type) {
        member = Json::Value(type);
    }
    return member;
}

Json::Value& AsObject(Json::Value& value) {
    if (!value.isObject()) {
        value = Json::Value(Json::objectValue);
    }
    return value;
}

Json::Value& WritableElement(Json::Value& array, size_t index) {
    if (!array.isArray()) {
        array = Json::Value(Json::arrayValue);
    }
    return array[static_cast<Json::ArrayIndex>(index)];
}

}  // namespace profiles
