#include "platform/linux/SingleInstance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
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

using Clock = std::chrono::steady_clock;

int RemainingMs(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

bool IsWordCharacter(char c) {
    return static_cast<unsigned char>(c) > ' ' && c != 0x7f;
}

// Waits for room no later than the deadline, so a client that reads nothing cannot hold the caller.
bool SendAll(int fd, std::string_view text, Clock::time_point deadline) {
    size_t sent = 0;
    while (sent < text.size()) {
        const ssize_t n = send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        pollfd p{fd, POLLOUT, 0};
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && poll(&p, 1, RemainingMs(deadline)) == 1) {
            continue;
        }
        return false;
    }
    return true;
}

// Reads until a newline, the end of the stream, more than `limit` bytes or the deadline.
std::string ReadLine(int fd, size_t limit, Clock::time_point deadline) {
    std::string line;
    char buffer[4096];
    pollfd p{fd, POLLIN, 0};
    while (line.size() <= limit && line.find('\n') == std::string::npos &&
           poll(&p, 1, RemainingMs(deadline)) == 1) {
        const ssize_t n = read(fd, buffer, std::min(sizeof(buffer), limit + 1 - line.size()));
        if (n <= 0) {
            break;
        }
        line.append(buffer, static_cast<size_t>(n));
    }
    return line;
}

int ConnectToInstance(const std::string& folder, std::string* error) {
    sockaddr_un address{};
    const std::string socketPath = folder + "/mousesorvek.sock";
    if (!FillAddress(socketPath, address)) {
        SetError(error, fmt::format("socket path too long: {}", socketPath));
        return -1;
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        SetError(error, fmt::format("socket: {}", std::strerror(errno)));
        return -1;
    }
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        SetError(error, fmt::format("cannot reach the running instance at {}: {}", socketPath,
                                    std::strerror(errno)));
        close(fd);
        return -1;
    }
    return fd;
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

std::string FormatInstanceRequest(const std::vector<std::string>& words) {
    std::string line;
    for (const std::string& word : words) {
        if (!line.empty()) {
            line.push_back(' ');
        }
        line += word;
    }
    line.push_back('\n');
    return line;
}

std::optional<std::vector<std::string>> ParseInstanceRequest(std::string_view line) {
    if (line.size() > kMaxInstanceMessageBytes || !line.ends_with('\n')) {
        return std::nullopt;
    }
    line.remove_suffix(1);
    std::vector<std::string> words;
    for (;;) {
        const size_t space = line.find(' ');
        const std::string_view word = line.substr(0, space);
        if (word.empty() || !std::all_of(word.begin(), word.end(), IsWordCharacter)) {
            return std::nullopt;
        }
        words.emplace_back(word);
        if (space == std::string_view::npos) {
            return words;
        }
        line.remove_prefix(space + 1);
    }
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

void InstanceServer::SetRequestHandler(const std::string& name, RequestHandler handler) {
    handlers_[name] = std::move(handler);
}

std::optional<InstanceMessage> InstanceServer::AcceptOne(int timeoutMs) {
    const int client = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (client < 0) {
        return std::nullopt;
    }
    // One deadline for the whole exchange: a client that trickles its bytes or never reads the answer
    // holds the caller no longer than a silent one.
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    std::optional<InstanceMessage> message;
    ucred peer{};
    socklen_t peerSize = sizeof(peer);
    if (getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &peerSize) == 0 && peer.uid == getuid()) {
        const std::string line = ReadLine(client, kMaxInstanceMessageBytes, deadline);
        const auto handler = handlers_.find(std::string_view(line).substr(0, line.find_first_of(" \n")));
        if (handler == handlers_.end()) {
            message = ParseInstanceMessage(line);
        } else if (auto words = ParseInstanceRequest(line)) {
            std::string reply = handler->second({words->begin() + 1, words->end()});
            if (reply.size() >= kMaxInstanceReplyBytes) {
                reply.resize(kMaxInstanceReplyBytes - 1);
            }
            std::replace_if(
                reply.begin(), reply.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
            reply.push_back('\n');
            SendAll(client, reply, deadline);
        }
    }
    close(client);
    return message;
}

bool SendInstanceMessage(const std::string& folder, const InstanceMessage& message, std::string* error) {
    const std::string line = FormatInstanceMessage(message);
    if (!ParseInstanceMessage(line)) {
        SetError(error, fmt::format("not a valid message: {}", message.name));
        return false;
    }
    const int fd = ConnectToInstance(folder, error);
    if (fd < 0) {
        return false;
    }
    // A full backlog is the only wait here; the program takes the line when its loop comes round.
    const bool ok = SendAll(fd, line, Clock::now() + std::chrono::seconds(5));
    if (!ok) {
        SetError(error, fmt::format("cannot send to the running instance: {}", std::strerror(errno)));
    }
    close(fd);
    return ok;
}

std::optional<std::string> RequestInstanceReply(const std::string& folder,
                                                const std::vector<std::string>& words, std::string* error,
                                                int timeoutMs) {
    const std::string line = FormatInstanceRequest(words);
    if (ParseInstanceRequest(line) != words) {  // a word with a space in it would become two
        SetError(error, "not a valid request: words must be printable and without spaces");
        return std::nullopt;
    }
    const int fd = ConnectToInstance(folder, error);
    if (fd < 0) {
        return std::nullopt;
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    std::optional<std::string> reply;
    if (!SendAll(fd, line, deadline)) {
        SetError(error, fmt::format("cannot send to the running instance: {}", std::strerror(errno)));
    } else {
        std::string answer = ReadLine(fd, kMaxInstanceReplyBytes, deadline);
        if (const size_t end = answer.find('\n'); end != std::string::npos) {
            answer.resize(end);
            reply = std::move(answer);
        } else {
            SetError(error,
                     RemainingMs(deadline) == 0
                         ? fmt::format("the running instance did not answer within {} ms", timeoutMs)
                         : std::string("the running instance closed the connection without an answer"));
        }
    }
    close(fd);
    return reply;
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
