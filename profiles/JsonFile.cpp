#include "profiles/JsonFile.h"

#include <fmt/format.h>
#include <json/reader.h>
#include <json/writer.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <sstream>

#include "platform/Diagnostics.h"
#include "platform/FileIo.h"

namespace {

std::mutex g_nameMutex;
int64_t g_lastNameMs = 0;  // the newest name this process handed out, in ms since the epoch

std::string NameForMs(int64_t ms) {
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    return CJsonFile::FormatTimestampName(local, static_cast<int>(ms % 1000));
}

}  // namespace

std::string CJsonFile::ReadTextFile(const std::string& path) const {
    errno = 0;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (diag::Enabled()) {
        diag::Write(fmt::format("readjsonFile 错误吗：：{}\n", errno));
    }
    if (file == nullptr) {
        return {};
    }
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> guard(file, &std::fclose);
    if (std::fseek(file, 0, SEEK_END) != 0) {
        return {};
    }
    const long size = std::ftell(file);
    if (size < 0 || static_cast<unsigned long>(size) > kMaxFileSize || std::fseek(file, 0, SEEK_SET) != 0) {
        return {};
    }
    std::string text(static_cast<size_t>(size), '\0');
    if (size > 0 && std::fread(text.data(), 1, text.size(), file) != text.size()) {
        return {};
    }
    return text;
}

Json::Value CJsonFile::ReadJsonFile(const std::string& path) const {
    const std::string text = ReadTextFile(path);
    if (text.empty()) {
        diag::Write(path);
        return Json::Value();
    }
    Json::CharReaderBuilder builder;
    builder["allowComments"] = true;
    builder["collectComments"] = true;
    Json::Value root;
    std::string errors;
    try {
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors)) {
            return Json::Value();
        }
    } catch (const std::exception&) {
        // The reader throws on nesting deeper than its stack limit.
        return Json::Value();
    }
    return root;
}

std::string CJsonFile::StyledText(const Json::Value& value) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    // The styled format (indent 3, right margin 74) is the format of every file the program keeps.
    Json::StyledWriter writer;
#pragma GCC diagnostic pop
    std::string text = writer.write(value);
    while (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    text.push_back('\n');
    return text;
}

int CJsonFile::WriteJsonFile(const Json::Value& value, const std::string& path) const {
    if (!fileio::WriteFileAtomic(path, StyledText(value))) {
        diag::Write(fmt::format("写文件失败：{}", path));
        return -1;
    }
    return 0;
}

bool CJsonFile::KeepUnreadable(const std::string& path, bool understood) const {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (understood || error || size == 0) {
        return true;  // nothing there that the new content would not carry
    }
    for (int attempt = 0; attempt < 8; ++attempt) {
        const std::string kept = path + ".unreadable-" + MakeTimestampName();
        if (fileio::RenameNoReplace(path, kept)) {
            diag::Write(
                fmt::format("{} could not be read: kept as {} before it is written anew", path, kept));
            return true;
        }
        if (errno != EEXIST) {
            break;
        }
    }
    diag::Write(fmt::format("{} could not be read, nor kept aside: it is not written over", path));
    return false;
}

std::string CJsonFile::FormatTimestampName(const std::tm& local, int millisecond) {
    return fmt::format("{}_{:02}_{:02}_{:02}_{:02}_{:02}_{:03}", local.tm_year + 1900, local.tm_mon + 1,
                       local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, millisecond);
}

std::string CJsonFile::MakeTimestampName() const {
    return MakeTimestampName({}, {});
}

std::string CJsonFile::MakeTimestampName(const std::string& folder, const std::string& suffix) const {
    return MakeTimestampName(folder, suffix, std::chrono::system_clock::now());
}

std::string CJsonFile::MakeTimestampName(const std::string& folder, const std::string& suffix,
                                         std::chrono::system_clock::time_point now) const {
    int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    std::lock_guard lock(g_nameMutex);
    if (ms <= g_lastNameMs) {
        ms = g_lastNameMs + 1;
    }
    std::string name = NameForMs(ms);
    while (!folder.empty() && fileio::FileExists(folder + name + suffix)) {
        name = NameForMs(++ms);
    }
    g_lastNameMs = ms;
    return name;
}
