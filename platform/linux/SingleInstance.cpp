/*
 * A first instance takes an exclusive flock on a lock file in a per-user folder and listens on a
 * Unix stream socket beside it. Later processes either send it one message line or send a request
 * line and read back its framed answer. Everything on the wire is newline-ended text with byte
 * limits, and on the client side one deadline bounds every wait. The server never blocks on a
 * client. AcceptOne reads one line against a deadline and dispatches requests by their first word.
 * Answer queues whatever the socket does not take at once, and ContinueAnswers later sends it on,
 * woken through an epoll set that also holds a timerfd armed for the earliest stall deadline.
 */
#include "platform/linux/SingleInstance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/timerfd.h>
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

// Callers may pass a null error pointer to ignore the reason.
void SetError(std::string* error, std::string text) {
    if (error != nullptr) {
        *error = std::move(text);
    }
}

template <typename T>
bool ParseInteger(std::string_view text, T& value) {
    // Accepts only when from_chars consumes the whole text. "12x", a leading '+' or a space fail
    // on ptr != end, empty text fails explicitly, and a value out of range for T sets an error
    // code.
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && !text.empty();
}

bool FillAddress(const std::string& path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    // sun_path must hold the path plus its terminator, so a path of exactly sizeof(sun_path) bytes
    // is refused; the memcpy copies the terminator too.
    if (path.size() >= sizeof(address.sun_path)) {
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

using Clock = std::chrono::steady_clock;

int RemainingMs(Clock::time_point deadline) {
    // Rounds up, so 0.3 ms left still gives poll 1 ms instead of an immediate return. A passed
    // deadline gives 0, never a negative value, which poll would take as waiting forever.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

bool IsWordCharacter(char c) {
    // Accepts any byte above space except DEL. The unsigned comparison keeps bytes of 0x80 and
    // above from counting as negative.
    return static_cast<unsigned char>(c) > ' ' && c != 0x7f;
}

// Waits for room no later than the deadline, so a client that reads nothing cannot hold the caller.
bool SendAll(int fd, std::string_view text, Clock::time_point deadline) {
    size_t sent = 0;
    while (sent < text.size()) {
        // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE. MSG_DONTWAIT makes even a
        // blocking socket return EAGAIN, so every wait goes through poll and its deadline.
        const ssize_t n = send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        pollfd p{fd, POLLOUT, 0};
        // Only EAGAIN followed by poll reporting room within the remaining time retries. A zero
        // send, any other error, or a poll timeout ends with false.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && poll(&p, 1, RemainingMs(deadline)) == 1) {
            continue;
        }
        return false;
    }
    return true;
}

// Reads onto `text` until it holds `lines` newlines, the stream ends, it has more than `limit` bytes or
// the deadline passes.
void ReadLines(int fd, std::string& text, size_t lines, size_t limit, Clock::time_point deadline) {
    char buffer[65536];
    pollfd p{fd, POLLIN, 0};
    // Counts the newlines already held, so a second call continues the count. RequestInstanceReply
    // reads the header line first, then asks for count + 1 lines in total.
    size_t seen = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
    while (text.size() <= limit && seen < lines && poll(&p, 1, RemainingMs(deadline)) == 1) {
        // Reads at most limit + 1 - size bytes, so text can pass the limit by one byte, which the
        // loop condition then sees. For example, with limit 256 and 250 bytes held, up to 7 more
        // are read.
        const ssize_t n = read(fd, buffer, std::min(sizeof(buffer), limit + 1 - text.size()));
        // End of stream or a read error stops here; a poll timeout stops through the loop
        // condition.
        if (n <= 0) {
            break;
        }
        // One read can go past the wanted line count. The extra bytes stay in text, which is why
        // callers keep parsing the same string.
        seen += static_cast<size_t>(std::count(buffer, buffer + n, '\n'));
        text.append(buffer, static_cast<size_t>(n));
    }
}

// The line may lack its newline (timeout, close or limit) or carry bytes past it. Both parsers
// refuse anything but one complete line.
std::string ReadLine(int fd, size_t limit, Clock::time_point deadline) {
    std::string line;
    ReadLines(fd, line, 1, limit, deadline);
    return line;
}

std::string OneLine(std::string text) {
    // Keeps an item from breaking the framing: each CR or LF becomes a space, so "a\nb" goes out
    // as "a b" with its length unchanged.
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    return text;
}

// Returns a connected descriptor the caller must close, or -1 with error set. The socket stays
// blocking, so later waits rely on MSG_DONTWAIT and poll.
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

InstanceAnswer InstanceAnswer::List(std::vector<std::string> lines) {
    // Framed ignores this line once lines is set and writes "ok N" from the list size.
    InstanceAnswer answer("ok");
    answer.lines = std::move(lines);
    return answer;
}

std::string InstanceAnswer::Framed() const {
    if (!lines) {
        // Cut to one byte under the client's reply limit so that, with its newline, the line fits
        // the 65536 bytes RequestInstanceReply reads.
        std::string text = OneLine(line.substr(0, kMaxInstanceReplyBytes - 1));
        text.push_back('\n');
        return text;
    }
    std::string text = fmt::format("ok {}\n", lines->size());
    for (const std::string& item : *lines) {
        text += OneLine(item);
        text.push_back('\n');
        // Checked after each item, so building stops once the text passes the cap, header
        // included. The client then reads this error line as a reply that is not "ok N".
        if (text.size() > kMaxInstanceListBytes) {
            return "error the answer is too long\n";
        }
    }
    return text;
}

std::string FormatInstanceMessage(const InstanceMessage& message) {
    // Nothing is checked here; SendInstanceMessage parses the result back to refuse names with
    // spaces or control characters.
    return fmt::format("{} {} {}\n", message.name, message.wParam, message.lParam);
}

std::optional<InstanceMessage> ParseInstanceMessage(std::string_view line) {
    // The limit counts the newline, and a line without one was cut short.
    if (line.size() > kMaxInstanceMessageBytes || !line.ends_with('\n')) {
        return std::nullopt;
    }
    line.remove_suffix(1);
    const size_t first = line.find(' ');
    // second stays npos when there is no first space, so a missing first or second space is
    // refused below; first == 0 refuses an empty name.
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
    // Both numbers must fill their fields exactly. "x 1 2 3" fails because the last field is "2
    // 3", a negative wParam fails because it is unsigned, and a double space gives an empty field.
    if (!ParseInteger(line.substr(first + 1, second - first - 1), message.wParam) ||
        !ParseInteger(line.substr(second + 1), message.lParam)) {
        return std::nullopt;
    }
    return message;
}

std::string FormatInstanceRequest(const std::vector<std::string>& words) {
    // Empty words or an empty vector give a line the parser refuses. RequestInstanceReply parses
    // the result back and compares it, so such input never reaches the socket.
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
    // Splits on single spaces only, so "list a\n" gives {"list", "a"}. Two spaces in a row, or a
    // leading or trailing space, yield an empty word and refuse the line.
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
    // Only an absolute XDG_RUNTIME_DIR is used; a relative or empty value falls through to the
    // folder under base.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && runtime[0] == '/') {
        return std::string(runtime);
    }
    const uid_t uid = getuid();
    const std::string folder = fmt::format("{}/mousesorvek-{}", base, uid);
    // EEXIST is accepted so that a later start reuses the folder; the lstat below decides whether
    // the existing entry is used.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        SetError(error, fmt::format("cannot make {}: {}", folder, std::strerror(errno)));
        return std::nullopt;
    }
    struct stat st {};
    // lstat does not follow a link, so a symlink at that name fails S_ISDIR. The folder must also
    // belong to this uid and grant nothing to group or others.
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != uid ||
        (st.st_mode & 077) != 0) {
        SetError(error, fmt::format("{} is not a private folder of this user", folder));
        return std::nullopt;
    }
    return folder;
}

// An answer the client has not taken in full yet.
struct InstanceServer::Outgoing {
    // Owned by this entry: closed when the entry leaves outgoing_ or when the server is destroyed.
    int fd = -1;
    std::string text;
    // Bytes of text the client has already taken.
    size_t sent = 0;
    // Pushed forward by stallMs_ each time the client takes bytes, so only a client idle that long
    // is dropped.
    Clock::time_point deadline;
};

InstanceServer::InstanceServer() = default;

InstanceServer::~InstanceServer() {
    for (const auto& pending : outgoing_) {
        close(pending->fd);
    }
    for (int fd : {epollFd_, timerFd_}) {
        if (fd >= 0) {
            close(fd);
        }
    }
    // Unlinks while the lock is still held, so an instance that takes the lock afterwards cannot
    // lose its fresh socket file to this removal.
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
    // On each failure return, destroying server closes whatever was opened so far.
    std::unique_ptr<InstanceServer> server(new InstanceServer());
    const std::string lockPath = folder + "/mousesorvek.lock";
    // O_NOFOLLOW refuses a symlink at the lock path. The file is made on first start and not
    // removed on exit, so later instances lock the same file.
    server->lockFd_ = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (server->lockFd_ < 0) {
        SetError(error, fmt::format("cannot open {}: {}", lockPath, std::strerror(errno)));
        return nullptr;
    }
    // LOCK_NB makes a second instance fail at once with EWOULDBLOCK instead of waiting; other
    // errors leave alreadyRunning false.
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
    // bind fails on an existing path, so the leftover file must go first.
    unlink(socketPath.c_str());
    // Non-blocking, so accept4 returns at once when no client is actually waiting.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        SetError(error, fmt::format("socket: {}", std::strerror(errno)));
        return nullptr;
    }
    server->listenFd_ = fd;
    server->socketPath_ = socketPath;
    // umask 077 during bind makes the socket file owner-only. The mask is process-wide, so it is
    // restored right after.
    const mode_t oldMask = umask(077);
    const int bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    umask(oldMask);
    if (bound != 0 || listen(fd, 8) != 0) {
        SetError(error, fmt::format("cannot listen on {}: {}", socketPath, std::strerror(errno)));
        return nullptr;
    }
    // One descriptor for the loop to watch: readable when a waiting client can take more of its answer,
    // or when the earliest stall limit has passed.
    server->epollFd_ = epoll_create1(EPOLL_CLOEXEC);
    server->timerFd_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    epoll_event timer{};
    timer.events = EPOLLIN;
    timer.data.fd = server->timerFd_;
    if (server->epollFd_ < 0 || server->timerFd_ < 0 ||
        epoll_ctl(server->epollFd_, EPOLL_CTL_ADD, server->timerFd_, &timer) != 0) {
        SetError(error, fmt::format("cannot watch answers: {}", std::strerror(errno)));
        return nullptr;
    }
    return server;
}

void InstanceServer::SetRequestHandler(const std::string& name, RequestHandler handler) {
    // A second registration for a name replaces the first.
    handlers_[name] = std::move(handler);
}

std::optional<InstanceMessage> InstanceServer::AcceptOne(int timeoutMs) {
    // Linux accepted sockets do not inherit O_NONBLOCK from the listener, so the flags are given
    // here.
    const int client = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (client < 0) {
        return std::nullopt;
    }
    // One deadline for the whole line: a client that trickles its bytes holds the caller no longer than a
    // silent one. The answer never waits here.
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    std::optional<InstanceMessage> message;
    ucred peer{};
    socklen_t peerSize = sizeof(peer);
    // The kernel records the peer's credentials at connect; a client of another uid is closed
    // unread.
    if (getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &peerSize) == 0 && peer.uid == getuid()) {
        const std::string line = ReadLine(client, kMaxInstanceMessageBytes, deadline);
        // The key is the text before the first space or newline; std::less<> lets the map find a
        // string_view without copying. Without a handler, "quit 0 0\n" is parsed as a message.
        const auto handler = handlers_.find(std::string_view(line).substr(0, line.find_first_of(" \n")));
        if (handler == handlers_.end()) {
            message = ParseInstanceMessage(line);
        } else if (auto words = ParseInstanceRequest(line)) {
            // Answer takes over client, so it must not be closed here.
            Answer(client, handler->second({words->begin() + 1, words->end()}).Framed());
            return std::nullopt;
        }
    }
    close(client);
    return message;
}

// As much as the socket takes now; the rest waits for the client, watched through AnswerFd.
void InstanceServer::Answer(int client, std::string text) {
    // At most 16 clients wait for the rest of an answer; one more whose answer does not fit at
    // once is closed and reads a short answer.
    constexpr size_t kMaxPending = 16;
    auto pending = std::make_unique<Outgoing>();
    pending->fd = client;
    pending->text = std::move(text);
    pending->deadline = Clock::now() + std::chrono::milliseconds(stallMs_);
    const ssize_t n = send(client, pending->text.data(), pending->text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    // A failed send counts as nothing sent; failed tells a real error apart from a full buffer.
    pending->sent = n > 0 ? static_cast<size_t>(n) : 0;
    epoll_event event{};
    event.events = EPOLLOUT;
    event.data.fd = client;
    const bool failed = n < 0 && errno != EAGAIN && errno != EWOULDBLOCK;
    // A fully sent answer closes at once, so the client reads it and then end of stream.
    if (failed || pending->sent == pending->text.size() || outgoing_.size() >= kMaxPending ||
        epoll_ctl(epollFd_, EPOLL_CTL_ADD, client, &event) != 0) {
        close(client);
        return;
    }
    outgoing_.push_back(std::move(pending));
    ArmTimer();
}

void InstanceServer::ContinueAnswers() {
    uint64_t expirations = 0;
    // Drains the expiration count so the level-triggered epoll stops reporting the timer; the
    // descriptor is non-blocking, so the loop ends on EAGAIN.
    while (read(timerFd_, &expirations, sizeof(expirations)) > 0) {
    }
    const auto now = Clock::now();
    // Every pending client is tried on each call, whichever descriptor woke the loop.
    std::erase_if(outgoing_, [&](const std::unique_ptr<Outgoing>& pending) {
        const ssize_t n = send(pending->fd, pending->text.data() + pending->sent,
                               pending->text.size() - pending->sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            pending->sent += static_cast<size_t>(n);
            pending->deadline = now + std::chrono::milliseconds(stallMs_);
        }
        // errno is read only when send failed; an error such as EPIPE ends the entry before its
        // deadline.
        const bool waiting = n > 0 || errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        // Kept only while text remains, the client may still take more and its deadline lies
        // ahead. With a 1000 ms limit, a client that last took bytes 1.2 s ago is dropped.
        if (pending->sent < pending->text.size() && waiting && now < pending->deadline) {
            return false;
        }
        // Removed from the epoll set before close; erase_if then destroys the entry.
        epoll_ctl(epollFd_, EPOLL_CTL_DEL, pending->fd, nullptr);
        close(pending->fd);
        return true;
    });
    ArmTimer();
}

void InstanceServer::ArmTimer() {
    itimerspec when{};
    // An empty queue leaves `when` zeroed, which disarms the timer.
    if (!outgoing_.empty()) {
        Clock::time_point first = outgoing_.front()->deadline;
        for (const auto& pending : outgoing_) {
            first = std::min(first, pending->deadline);
        }
        // Rounded up. A deadline already past gives a negative wait, raised to 1 ns so the timer
        // fires at once.
        const auto wait = std::chrono::ceil<std::chrono::nanoseconds>(first - Clock::now()).count();
        const long long ns = std::max<long long>(wait, 1);  // zero would disarm it
        // Example: 1.5 s left is 1500000000 ns, giving tv_sec 1 and tv_nsec 500000000.
        when.it_value.tv_sec = static_cast<time_t>(ns / 1000000000);
        when.it_value.tv_nsec = static_cast<long>(ns % 1000000000);
    }
    timerfd_settime(timerFd_, 0, &when, nullptr);
}

bool SendInstanceMessage(const std::string& folder, const InstanceMessage& message, std::string* error) {
    const std::string line = FormatInstanceMessage(message);
    // Parses its own line back, so a name the server would refuse (spaces, over 256 bytes) fails
    // here before any connection.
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
                                                int timeoutMs, std::vector<std::string>* list) {
    const std::string line = FormatInstanceRequest(words);
    if (ParseInstanceRequest(line) != words) {  // a word with a space in it would become two
        SetError(error, "not a valid request: words must be printable and without spaces");
        return std::nullopt;
    }
    const int fd = ConnectToInstance(folder, error);
    if (fd < 0) {
        return std::nullopt;
    }
    // One deadline covers the send and both reads.
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    std::optional<std::string> reply;
    if (!SendAll(fd, line, deadline)) {
        SetError(error, fmt::format("cannot send to the running instance: {}", std::strerror(errno)));
    } else {
        std::string answer;
        // Stops after one newline or past 65536 bytes and may already hold list lines.
        ReadLines(fd, answer, 1, kMaxInstanceReplyBytes, deadline);
        const size_t end = answer.find('\n');
        size_t count = 0;
        bool complete = end != std::string::npos;
        // More lines are read only with list set and a header "ok N". "ok done" or "error ..."
        // stays complete and becomes the reply.
        if (complete && list != nullptr && answer.starts_with("ok ") &&
            ParseInteger(std::string_view(answer).substr(3, end - 3), count)) {
            // The limit is the list budget plus the header with its newline, matching Framed's
            // cap. For header "ok 2\n" (end 4), it waits for 3 newlines in all.
            ReadLines(fd, answer, count + 1, kMaxInstanceListBytes + end + 1, deadline);
            list->clear();
            size_t start = end + 1;
            // Stops at count lines even if more arrived; a last line without its newline is not
            // taken.
            for (size_t next; list->size() < count && (next = answer.find('\n', start)) != std::string::npos;
                 start = next + 1) {
                list->push_back(answer.substr(start, next - start));
            }
            complete = list->size() == count;
        }
        if (complete) {
            // Drops the newline and everything after it; the list lines are already in *list.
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
    // A missing or unopenable lock file gives false.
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
