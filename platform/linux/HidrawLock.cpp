/*
 * Takes one advisory lock per device as an flock on a file in a per-user runtime folder, and
 * counts users within the process so that several channels on one node share a single lock.
 * Acquire either finds the entry or opens and flocks the file, all under the table's mutex. Each
 * Lock handle lowers the count when it is destroyed, and the last one closes the descriptor, which
 * releases the flock. A table built without a folder resolves it at the first Acquire.
 */
#include "platform/linux/HidrawLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

// Hashes every byte of the path. It only has to be stable, so that the same file name under two
// different roots gets two different lock names.
uint64_t Fnv1a(const std::string& text) {
    uint64_t hash = 14695981039346656037ull;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

}  // namespace

std::optional<std::string> RuntimeFolderFor(const char* xdgRuntimeDir, const std::string& tmp, unsigned uid,
                                            std::string& error) {
    // An empty XDG_RUNTIME_DIR counts as unset. Trailing slashes are stripped but a lone "/" is
    // kept, so "/run/user/7/" becomes "/run/user/7".
    if (xdgRuntimeDir != nullptr && *xdgRuntimeDir != '\0') {
        std::string folder(xdgRuntimeDir);
        while (folder.size() > 1 && folder.back() == '/') {
            folder.pop_back();
        }
        return folder;
    }
    const std::string folder = fmt::format("{}/mousesorvek-{}", tmp, uid);
    // EEXIST is accepted because the folder may remain from an earlier run; the checks below
    // decide whether it can be used.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        error = fmt::format("cannot create {}: {}", folder, std::strerror(errno));
        return std::nullopt;
    }
    // Someone else may have made the name first, in a folder everyone may write to.
    struct stat st {};
    // lstat rather than stat, so a symlink placed at the name is seen as a non-folder and refused
    // instead of followed.
    if (::lstat(folder.c_str(), &st) != 0) {
        error = fmt::format("cannot inspect {}: {}", folder, std::strerror(errno));
        return std::nullopt;
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != uid) {
        error = fmt::format("{} is not a folder of user {}; remove it", folder, uid);
        return std::nullopt;
    }
    // A folder of ours with another mode, such as 0755, is tightened to 0700 rather than refused.
    if ((st.st_mode & 0777) != 0700 && ::chmod(folder.c_str(), 0700) != 0) {
        error = fmt::format("cannot make {} private: {}", folder, std::strerror(errno));
        return std::nullopt;
    }
    return folder;
}

std::optional<std::string> RuntimeFolder(std::string& error) {
    return RuntimeFolderFor(std::getenv("XDG_RUNTIME_DIR"), "/tmp", static_cast<unsigned>(::getuid()), error);
}

std::string HidrawLockName(const std::string& nodePath, bool systemRoot) {
    // "/dev/hidraw3" gives "hidraw3.lock". Under a simulated root it gives "hidraw3-" followed by
    // 16 hex digits of the hash of the whole path.
    const size_t slash = nodePath.rfind('/');
    const std::string name = slash == std::string::npos ? nodePath : nodePath.substr(slash + 1);
    if (systemRoot) {
        return name + ".lock";
    }
    return fmt::format("{}-{:016x}.lock", name, Fnv1a(nodePath));
}

struct HidrawLockTable::State {
    // fd holds the flock. users counts the live Lock handles, and the entry is erased when that
    // count reaches 0.
    struct Entry {
        int fd = -1;
        int users = 0;
    };
    std::mutex mutex;  // guards everything below
    std::string folder;
    std::map<std::string, Entry> entries;
};

// One channel's share of a held lock.
class HidrawLockTable::Lock {
  public:
    Lock(std::shared_ptr<State> state, std::string name) : state_(std::move(state)), name_(std::move(name)) {}
    ~Lock() {
        // Runs under the table's mutex, so a concurrent Acquire of the same name either finds the
        // entry with users above zero or finds it gone and opens the file again.
        std::lock_guard lock(state_->mutex);
        auto it = state_->entries.find(name_);
        if (it != state_->entries.end() && --it->second.users == 0) {
            ::close(it->second.fd);  // releases the flock
            state_->entries.erase(it);
        }
    }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

  private:
    // Shared with the table, so a Lock that a channel still holds keeps the entries alive even
    // after the HidrawLockTable itself is destroyed.
    std::shared_ptr<State> state_;
    std::string name_;
};

HidrawLockTable::HidrawLockTable(std::string folder) : state_(std::make_shared<State>()) {
    state_->folder = std::move(folder);
}

HidrawLockTable::~HidrawLockTable() = default;

std::shared_ptr<HidrawLockTable::Lock> HidrawLockTable::Acquire(const std::string& lockName,
                                                                HidOpenError& error) {
    std::lock_guard lock(state_->mutex);
    auto it = state_->entries.find(lockName);
    // A lock this process already holds is shared by raising the count. The file is not flocked a
    // second time, because a second open descriptor would conflict with our own lock.
    if (it != state_->entries.end()) {
        ++it->second.users;
        return std::make_shared<Lock>(state_, lockName);
    }
    // The folder is remembered once found. A failure leaves it empty, so the next Acquire tries
    // again.
    if (state_->folder.empty()) {
        std::string why;
        const auto folder = RuntimeFolder(why);
        if (!folder) {
            error = {HidOpenError::Kind::Failed, "no folder for the device lock: " + why};
            return nullptr;
        }
        state_->folder = *folder;
    }
    const std::string path = state_->folder + "/" + lockName;
    // O_NOFOLLOW refuses a symlink at the lock path. The file is created 0600 on first use and is
    // not removed when the lock is released.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
    if (fd < 0) {
        error = {HidOpenError::Kind::Failed,
                 fmt::format("cannot open the lock file {}: {}", path, std::strerror(errno))};
        return nullptr;
    }
    int result = 0;
    do {
        // LOCK_NB makes a lock held elsewhere fail at once with EWOULDBLOCK, which is reported as
        // InUse, instead of blocking the open.
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        // errno is saved here because close() may change it.
        const int code = errno;
        ::close(fd);
        if (code == EWOULDBLOCK) {
            error = {HidOpenError::Kind::InUse, fmt::format("{} is held by another program", path)};
        } else {
            error = {HidOpenError::Kind::Failed,
                     fmt::format("cannot lock {}: {}", path, std::strerror(code))};
        }
        return nullptr;
    }
    state_->entries[lockName] = State::Entry{fd, 1};
    return std::make_shared<Lock>(state_, lockName);
}

std::shared_ptr<HidrawLockTable> ProcessHidrawLockTable() {
    // A function-local static is built once with thread-safe initialisation, so every bus in the
    // process counts as one owner.
    static const std::shared_ptr<HidrawLockTable> table = std::make_shared<HidrawLockTable>();
    return table;
}

}  // namespace platform
