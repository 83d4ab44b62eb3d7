#pragma once

#include <json/value.h>

#include <chrono>
#include <ctime>
#include <string>

// Every JSON file of the program is read and written through this class: reading allows comments,
// writing uses the styled format (three-space indent, right margin 74) and replaces the file whole.
class CJsonFile {
  public:
    // Files larger than this read as empty: nothing the program stores comes near it.
    static constexpr size_t kMaxFileSize = 64u * 1024u * 1024u;

    // The whole file, or empty when it cannot be opened, read completely, or is too large.
    std::string ReadTextFile(const std::string& path) const;
    // The parsed root, or null when the file is missing, empty or malformed.
    Json::Value ReadJsonFile(const std::string& path) const;
    // 0 when the file now holds the value; -1 when it could not be written (the old file is kept).
    int WriteJsonFile(const Json::Value& value, const std::string& path) const;

    // Called before a file is written over. When what was read from it was not understood (`understood`
    // false) and the file holds something, it is kept beside itself as NAME.unreadable-TIMESTAMP and a
    // diagnostic line says so. False when it could not be kept: it must not be written over then.
    bool KeepUnreadable(const std::string& path, bool understood) const;

    // A local-time name "YYYY_MM_DD_hh_mm_ss_mmm" never handed out before by this process.
    std::string MakeTimestampName() const;
    // As above, and moved on by whole milliseconds until folder + name + suffix names no file, so two
    // quick additions never overwrite each other.
    std::string MakeTimestampName(const std::string& folder, const std::string& suffix) const;
    std::string MakeTimestampName(const std::string& folder, const std::string& suffix,
                                  std::chrono::system_clock::time_point now) const;

    // The styled text of a value, ending with exactly one line feed.
    static std::string StyledText(const Json::Value& value);
    static std::string FormatTimestampName(const std::tm& local, int millisecond);
};
