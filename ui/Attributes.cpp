/*
 * Parsers for layout attribute values. Each takes text and returns a value or nothing, so the
 * caller can report a bad value. Int underlies IntList, which in turn underlies EdgesOf and
 * SizeOf; the colour parsers and ParseList stand alone. Blanks (space, tab, newline, carriage
 * return) around the text are ignored by Int, Bool and Color, but not by HexColor.
 */
#include "ui/Attributes.h"

#include <charconv>

namespace ui::attr {
namespace {

// Strips the same four blank characters that IsSpace recognises, from both ends.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r')) {
        s.remove_suffix(1);
    }
    return s;
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

}  // namespace

std::optional<int> Int(std::string_view text) {
    text = Trim(text);
    // std::from_chars rejects a leading '+', so it is dropped here; a '-' is left for from_chars.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Trailing characters reject the whole value, so "12px" fails rather than giving 12. Empty
    // text fails, and so does a number outside int range, which from_chars reports as an error.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<bool> Bool(std::string_view text) {
    text = Trim(text);
    // Only these four spellings are accepted, case-sensitively, so "yes" and "True" give nothing.
    if (text == "true" || text == "1") {
        return true;
    }
    if (text == "false" || text == "0") {
        return false;
    }
    return std::nullopt;
}

// Splits at every comma and parses each piece with Int, so blanks around elements are allowed. "1,
// 2" gives {1,2}, while "1,,2", a trailing comma or empty text fail. A successful result is never
// empty.
std::optional<std::vector<int>> IntList(std::string_view text) {
    std::vector<int> values;
    while (true) {
        const size_t comma = text.find(',');
        auto value = Int(text.substr(0, comma));
        if (!value) {
            return std::nullopt;
        }
        values.push_back(*value);
        if (comma == std::string_view::npos) {
            return values;
        }
        text.remove_prefix(comma + 1);
    }
}

std::optional<Edges> EdgesOf(std::string_view text) {
    auto values = IntList(text);
    if (!values) {
        return std::nullopt;
    }
    // One value applies to all four edges ("4" gives {4,4,4,4}). Two or three values fail, and
    // negative values are accepted.
    if (values->size() == 1) {
        const int v = values->front();
        return Edges{v, v, v, v};
    }
    if (values->size() != 4) {
        return std::nullopt;
    }
    return Edges{(*values)[0], (*values)[1], (*values)[2], (*values)[3]};
}

std::optional<Size> SizeOf(std::string_view text) {
    auto values = IntList(text);
    // Exactly two values, neither negative; "10,-1" fails.
    if (!values || values->size() != 2 || (*values)[0] < 0 || (*values)[1] < 0) {
        return std::nullopt;
    }
    return Size{(*values)[0], (*values)[1]};
}

std::optional<uint32_t> Color(std::string_view text) {
    text = Trim(text);
    // A prefix is required, so bare digits fail; after it come exactly six or eight hex digits.
    if (text.starts_with('#')) {
        text.remove_prefix(1);
    } else if (text.starts_with("0x") || text.starts_with("0X")) {
        text.remove_prefix(2);
    } else {
        return std::nullopt;
    }
    if (text.size() != 6 && text.size() != 8) {
        return std::nullopt;
    }
    uint32_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    // Six digits get full alpha: "#336699" gives 0xFF336699, while "#80336699" keeps alpha 0x80.
    return text.size() == 6 ? (0xFF000000u | value) : value;
}

// No trimming and no minimum length: "#1" gives 0x1 with no alpha added, while "#" alone leaves
// empty text, which from_chars rejects.
std::optional<uint32_t> HexColor(std::string_view text) {
    if (text.starts_with('#')) {
        text.remove_prefix(1);
    }
    uint32_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (text.empty() || text.size() > 8 || ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// Scans name="value" pairs. A name runs to the first '=' or blank, and blanks may surround the
// '='. A value runs from its opening quote, single or double, to the next identical quote with no
// escape handling, so "&quot;" stays as written. Blank or empty text gives an empty list. A
// missing '=', quote or closing quote fails the whole list. Repeated names are all kept, in order.
std::optional<AttributeList> ParseList(std::string_view text) {
    AttributeList list;
    size_t i = 0;
    while (true) {
        while (i < text.size() && IsSpace(text[i])) {
            ++i;
        }
        if (i == text.size()) {
            return list;
        }
        const size_t nameStart = i;
        while (i < text.size() && text[i] != '=' && !IsSpace(text[i])) {
            ++i;
        }
        std::string name(text.substr(nameStart, i - nameStart));
        while (i < text.size() && IsSpace(text[i])) {
            ++i;
        }
        if (name.empty() || i == text.size() || text[i] != '=') {
            return std::nullopt;
        }
        ++i;
        while (i < text.size() && IsSpace(text[i])) {
            ++i;
        }
        if (i == text.size() || (text[i] != '"' && text[i] != '\'')) {
            return std::nullopt;
        }
        const char quote = text[i++];
        const size_t close = text.find(quote, i);
        if (close == std::string_view::npos) {
            return std::nullopt;
        }
        list.emplace_back(std::move(name), std::string(text.substr(i, close - i)));
        i = close + 1;
    }
}

}  // namespace ui::attr
