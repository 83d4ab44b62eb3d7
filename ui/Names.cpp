/*
 * Splits and matches control names made of a text prefix followed by a decimal index, as used for
 * repeated controls.
 */
#include "ui/Names.h"

#include <charconv>

#include "base/CaseBlind.h"

namespace ui {
namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

std::optional<int> ParseIndex(std::string_view digits) {
    if (digits.empty()) {
        return std::nullopt;
    }
    // from_chars would take a leading '-', so this check rejects "-3". An index too large for int
    // fails below with an error code.
    for (char c : digits) {
        if (!IsDigit(c)) {
            return std::nullopt;
        }
    }
    int value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::optional<IndexedName> SplitIndexedName(std::string_view name) {
    size_t start = name.size();
    while (start > 0 && IsDigit(name[start - 1])) {
        --start;
    }
    // A start of 0 means the name is all digits; a start equal to the size means there are no
    // digits. "a007" gives {"a", 7}, because leading zeros are kept in the parse.
    if (start == 0 || start == name.size()) {
        return std::nullopt;
    }
    auto index = ParseIndex(name.substr(start));
    if (!index) {
        return std::nullopt;
    }
    return IndexedName{std::string(name.substr(0, start)), *index};
}

std::optional<int> MatchIndexedName(std::string_view name, std::string_view prefix) {
    if (!base::StartsWithNoCase(name, prefix)) {
        return std::nullopt;
    }
    return ParseIndex(name.substr(prefix.size()));
}

}  // namespace ui
