/*
 * Lower-cases ASCII letters only and builds on that fold an equality test, a prefix test and a
 * first-occurrence search; the prefix test and the search cut a window the needle's length and
 * hand it to the equality test.
 */
#include "base/CaseBlind.h"

namespace base {

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) {
            return false;
        }
    }
    return true;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

size_t FindNoCase(std::string_view text, std::string_view needle) {
    // The bound adds to the position instead of subtracting from the size, so a needle longer than
    // the text returns npos without wrapping, and an empty needle matches at 0.
    for (size_t at = 0; at + needle.size() <= text.size(); ++at) {
        if (EqualsNoCase(text.substr(at, needle.size()), needle)) {
            return at;
        }
    }
    return std::string_view::npos;
}

}  // namespace base
