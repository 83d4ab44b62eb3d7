/*
 * Pulls the vendor, product, interface and collection numbers out of interface path strings, and
 * counts the UTF-16 units a UTF-8 path needs. Each number is found by a case-blind search for its
 * marker, and the hex text after it is read into 16 bits. A missing marker gives 0.
 */
#include "device/HidPath.h"

#include <cstddef>

#include "base/CaseBlind.h"

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    c = base::LowerAscii(c);
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Reads a number the way "%x" does (leading white space, an optional sign, an optional "0x"), but keeps
// only the low 16 bits as it goes, so any number of digits is well defined.
uint16_t ReadHex(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // "0x" is skipped only when a hex digit follows it, so "0x" alone or "0xg" reads the '0' and
    // stops at the 'x', giving 0.
    if (i + 2 < text.size() && text[i] == '0' && base::LowerAscii(text[i + 1]) == 'x' &&
        HexDigit(text[i + 2]) >= 0) {
        i += 2;
    }
    uint16_t value = 0;
    for (; i < text.size(); ++i) {
        const int digit = HexDigit(text[i]);
        if (digit < 0) {
            break;
        }
        // Older digits shift out of the top, so "12345" reads as 0x2345.
        value = static_cast<uint16_t>((value << 4) | digit);
    }
    // Negation wraps modulo 2^16, so "-1" gives 0xFFFF.
    return negative ? static_cast<uint16_t>(0u - value) : value;
}

uint16_t ParseAfter(std::string_view path, std::string_view marker) {
    // Only the first occurrence of the marker is used.
    const size_t at = base::FindNoCase(path, marker);
    if (at == std::string_view::npos) {
        return 0;
    }
    return ReadHex(path.substr(at + marker.size()));
}

}  // namespace

uint16_t ParseVid(std::string_view path) {
    return ParseAfter(path, "vid_");
}
uint16_t ParsePid(std::string_view path) {
    return ParseAfter(path, "pid_");
}
uint16_t ParseInterface(std::string_view path) {
    return ParseAfter(path, "&mi_");
}
uint16_t ParseCollection(std::string_view path) {
    return ParseAfter(path, "&col");
}

size_t PathUtf16Units(std::string_view path) {
    size_t units = 0;
    for (const char ch : path) {
        const auto byte = static_cast<unsigned char>(ch);
        // Continuation bytes (10xxxxxx) add nothing. A lead byte of 0xF0 or above starts a
        // four-byte sequence beyond the BMP, which needs a surrogate pair.
        if ((byte & 0xC0) == 0x80) {
            continue;
        }
        units += (byte >= 0xF0) ? 2 : 1;
    }
    return units;
}
