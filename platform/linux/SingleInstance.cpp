#include "platform/linux/SingleInstance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include <fmt/format.h>

namespace platform {

namespace {

void SetError(std::string* error, std::string text) {
    if (error != nullptr) {
        *error = std::move(text);
    }
}

template <typename T>
bool ParseInteger(std::string_view text, T& value) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && !text.empty();
}

bool FillAddress(const std::string& path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path)) {
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

}  // namespace

std::string FormatInstanceMessage(const InstanceMessage& message) {
    return fmt::format("{} {} {}\n", message.name, message.wParam, message.lParam);
}

std::optional<InstanceMessage> ParseInstanceMessage(std::string_view line) {
    if (line.size() > kMaxInstanceMessageBytes || !line.ends_with('\n')) {
        return std::nullopt;
    }
    line.remove_suffix(1);
    const size_t first = line.find(' ');
    const size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
    if (first == 0 || second == std::string_view::npos) {
        return std::nullopt;
    }
    InstanceMessage message;
    message.name = std::string(line.substr(0, first));
    for (char c : message.name) {
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) {
            return std::nullopt;
        }
    }
    if (!ParseInteger(line.substr(first + 1, second - first - 1), message.wParam) ||
        !ParseInteger(line.substr(second + 1), message.lParam)) {
        return std::nullopt;
    }
    return message;
}

std::optional<std::string> InstanceFolder(std::string* error, const std::string& base) {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && runtime[0] == '/') {
        return std::string(runtime);
    }
    const uid_t uid = getuid();
    const std::string folder = fmt::format("{}/mousesorvek-{}", base, uid);
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        SetError(error, fmt::format("cannot make {}: {}", folder, std::strerror(errno)));
        return std::nullopt;
    }
    struct stat st {};
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != uid ||
        (st.st_mode & 077) != 0) {
        SetError(error, fmt::format("{} is not a private folder of this user", folder));
        return std::nullopt;
    }
    return folder;
}

InstanceServer::~InstanceServer() {
    if (listenFd_ >= 0) {
        unlink(socketPath_.c_str());
        close(listenFd_);
    }
    if (lockFd_ >= 0) {
        close(lockFd_);  // drops the lock
    }
}

std::unique_ptr<InstanceServer> InstanceServer::Start(const std::string& folder, bool* alreadyRunning,
                                                      std::string* error) {
    if (alreadyRunning != nullptr) {
        *alreadyRunning = false;
    }
    std::unique_ptr<InstanceServer> server(new InstanceServer());
    const std::string lockPath = folder + "/mousesorvek.lock";
    server->lockFd_ = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (server->lockFd_ < 0) {
        SetError(error, fmt::format("cannot open {}: {}", lockPath, std::strerror(errno)));
        return nullptr;
    }
    if (flock(server->lockFd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK && alreadyRunning != nullptr) {
            *alreadyRunning = true;
        }
        SetError(error, fmt::format("cannot lock {}: {}", lockPath, std::strerror(errno)));
        return nullptr;
    }
    // Holding the lock makes any socket file there a leftover of a crashed instance.
    const std::string socketPath = folder + "/mousesorvek.sock";
    sockaddr_un address{};
    if (!FillAddress(socketPath, address)) {
        SetError(error, fmt::format("socket path too long: {}", socketPath));
        return nullptr;
    }
    unlink(socketPath.c_str());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        SetError(error, fmt::format("socket: {}", std::strerror(errno)));
        return nullptr;
    }
    server->listenFd_ = fd;
    server->socketPath_ = socketPath;
    const mode_t oldMask = umask(077);
    const int bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    umask(oldMask);
    if (bound != 0 || listen(fd, 8) != 0) {
        SetError(error, fmt::format("cannot listen on {}: {}", socketPath, std::strerror(errno)));
        return nullptr;
    }
    return server;
}

std::optional<InstanceMessage> InstanceServer::AcceptOne(int timeoutMs) {
    const int client = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (client < 0) {
        return std::nullopt;
    }
    std::optional<InstanceMessage> message;
    ucred peer{};
    socklen_t peerSize = sizeof(peer);
    if (getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &peerSize) == 0 && peer.uid == getuid()) {
        // A client that connects and sends nothing must not hold the window: the wait is bounded.
        std::string line;
        char buffer[kMaxInstanceMessageBytes + 1];
        pollfd p{client, POLLIN, 0};
        while (line.size() <= kMaxInstanceMessageBytes && !line.ends_with('\n') &&
               poll(&p, 1, timeoutMs) == 1) {
            const ssize_t n = read(client, buffer, sizeof(buffer));
            if (n <= 0) {
                break;
            }
            line.append(buffer, static_cast<size_t>(n));
        }
        message = ParseInstanceMessage(line);
    }
    close(client);
    return message;
}

bool SendInstanceMessage(const std::string& folder, const InstanceMessage& message, std::string* error) {
    sockaddr_un address{};
    const std::string socketPath = folder + "/mousesorvek.sock";
    if (!FillAddress(socketPath, address)) {
        SetError(error, fmt::format("socket path too long: {}", socketPath));
        return false;
    }
    const std::string line = FormatInstanceMessage(message);
    if (!ParseInstanceMessage(line)) {
        SetError(error, fmt::format("not a valid message: {}", message.name));
        return false;
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        SetError(error, fmt::format("socket: {}", std::strerror(errno)));
        return false;
    }
    bool ok = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    if (!ok) {
        SetError(error, fmt::format("cannot reach the running instance at {}: {}", socketPath,
                                    std::strerror(errno)));
    }
    size_t sent = 0;
    while (ok && sent < line.size()) {
        const ssize_t n = send(fd, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            SetError(error, fmt::format("cannot send to the running instance: {}", std::strerror(errno)));
            ok = false;
        } else {
            sent += static_cast<size_t>(n);
        }
    }
    close(fd);
    return ok;
}

bool IsInstanceRunning(const std::string& folder) {
    const int fd = open((folder + "/mousesorvek.lock").c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return false;
    }
    // A shared lock for a moment: it fails only while the program holds its exclusive one.
    const bool held = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);
    return held;
}

}  // namespace platform
