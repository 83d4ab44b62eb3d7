/*
 * Works out the program's folders on Linux from environment variables and the executable's
 * location. UserFolder uses XDG_CONFIG_HOME when it is absolute, else the home folder plus
 * .config, and creates the result. DataFolder uses its environment variable, else the first
 * candidate beside the executable that holds a DefaultData folder. Every returned folder gets a
 * trailing slash.
 */
#include "platform/Folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <pwd.h>

namespace folders {
namespace {

std::string WithSlash(std::string path) {
    if (path.empty() || path.back() != '/') {
        path.push_back('/');
    }
    return path;
}

std::string HomeFolder() {
    // The home folder comes from HOME if it is not empty, then the password database, then /tmp as
    // a last resort.
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return home;
    }
    if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr) {
        return pw->pw_dir;
    }
    return "/tmp";
}

std::filesystem::path ExecutableFolder() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // If /proc/self/exe cannot be read, the current directory stands in for the executable's
    // folder.
    return ec ? std::filesystem::current_path() : exe.parent_path();
}

}  // namespace

bool EnsureFolder(const std::string& path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    // Success is judged by whether a directory exists afterwards, so a folder that already exists
    // counts as success.
    return std::filesystem::is_directory(path, ec);
}

std::string UserFolder() {
    std::string base;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // XDG base directory rules: a relative value is to be ignored.
    if (xdg != nullptr && xdg[0] == '/') {
        base = xdg;
    } else {
        base = HomeFolder() + "/.config";
    }
    std::string folder = WithSlash(base) + "MouseSorvek/";
    EnsureFolder(folder);
    return folder;
}

std::string DataFolder() {
    if (const char* dir = std::getenv("MOUSESORVEK_DATA_DIR"); dir != nullptr && *dir != '\0') {
        return WithSlash(dir);
    }
    const auto exeDir = ExecutableFolder();
    std::error_code ec;
    for (const auto& candidate : {exeDir / ".." / "share" / "mousesorvek", exeDir / ".." / ".." / "data"}) {
        if (std::filesystem::is_directory(candidate / "DefaultData", ec)) {
            // weakly_canonical removes the ".." steps from the returned path.
            return WithSlash(std::filesystem::weakly_canonical(candidate, ec).string());
        }
    }
    // When neither candidate has DefaultData, data/ beside the executable is returned even if it
    // does not exist.
    return WithSlash((exeDir / "data").string());
}

std::string DefaultDataFolder() {
    return DataFolder() + "DefaultData/";
}

}  // namespace folders
