#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace update {

inline constexpr int kStatusNewer = 1;
inline constexpr int kStatusUpToDate = 7;

// The result of one check, also the record behind one row of the update list.
struct UpdateInfo {
    int status = 0;    // kStatusNewer or kStatusUpToDate once an answer parsed; the update list uses more
    int deviceId = 0;  // 1 marks the application installer
    std::string name;  // from the answer; "NO_LINK_SERVER" when no request could be sent
    std::string currentVersionText;
    std::string versionName;
    std::string newVersionText;
    std::string downloadAddress;
    std::string localFile;  // set by the update list, not by the check
};

inline constexpr std::string_view kNoLinkServer = "NO_LINK_SERVER";

// "app_key=KEY&version=V" (V in lower-case hex without leading zeros, or decimal) followed by one zero
// byte, which the service expects as part of the body.
std::string BuildUpdateRequestBody(std::string_view appKey, int currentVersion, bool hexadecimal);

// "V%04x" of the version for a hexadecimal product, "V%d" for a decimal one.
std::string CurrentVersionText(int currentVersion, bool hexadecimal);

// A version the service sends: digits of the base only, at most 0x7fffffff; anything else is not a
// version and gives nullopt.
std::optional<uint32_t> ParseVersionNumber(std::string_view text, bool hexadecimal);

// Fills `info` from one answer (the text up to its first zero byte). The answer is untrusted: when it is
// not valid UTF-8, not JSON or not a JSON object, nothing is set and false comes back. Members of the
// wrong type read as missing; texts that are not valid UTF-8 or hold a zero byte read as empty.
bool ParseUpdateAnswer(std::string_view answer, int currentVersion, bool hexadecimal, UpdateInfo& info);

bool IsValidUtf8(std::string_view text);

}  // namespace update
