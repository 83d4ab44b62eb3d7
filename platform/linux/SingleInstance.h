#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A message for the running instance. Registered message numbers differ between processes, so the wire
// carries the registered name: one line "NAME WPARAM LPARAM\n" (decimal integers, the name without spaces).
struct InstanceMessage {
    std::string name;
    uint64_t wParam = 0;
    int64_t lParam = 0;
    bool operator==(const InstanceMessage&) const = default;
};

inline constexpr size_t kMaxInstanceMessageBytes = 256;
inline constexpr size_t kMaxInstanceReplyBytes = 65536;
// All lines of a list answer together.
inline constexpr size_t kMaxInstanceListBytes = 16 << 20;

std::string FormatInstanceMessage(const InstanceMessage& message);
// Nothing for anything but one well-formed line.
std::optional<InstanceMessage> ParseInstanceMessage(std::string_view line);

// A request that gets an answer: one line of words separated by single spaces, each printable ASCII
// without spaces, the first a name the server has a handler for; at most kMaxInstanceMessageBytes.
std::string FormatInstanceRequest(const std::vector<std::string>& words);
// Nothing for anything but one well-formed line.
std::optional<std::vector<std::string>> ParseInstanceRequest(std::string_view line);

// Where the lock and the socket live: $XDG_RUNTIME_DIR when set, else a private folder of the user's
// (BASE/mousesorvek-UID, made with mode 0700). A folder that is a link, someone else's or open to others
// is refused: its socket could be anyone's. Nothing on error.
std::optional<std::string> InstanceFolder(std::string* error = nullptr, const std::string& base = "/tmp");

// What a request handler answers: one line ("ok TEXT" or "error TEXT"; a line break in it becomes a
// space), or a list, framed as the line "ok N" and the N lines after it.
struct InstanceAnswer {
    // Not explicit: a handler of one-line answers returns its line.
    InstanceAnswer(std::string line) : line(std::move(line)) {}
    InstanceAnswer(const char* line) : line(line) {}
    static InstanceAnswer List(std::vector<std::string> lines);

    // What goes on the wire; a list too long for kMaxInstanceListBytes becomes an error line.
    std::string Framed() const;

    std::string line;
    std::optional<std::vector<std::string>> lines;
};

// The first instance holds an flock on FOLDER/mousesorvek.lock and listens on FOLDER/mousesorvek.sock.
// The kernel drops the lock with the process, so a crash leaves nothing that blocks the next start; a
// socket file left behind is replaced.
class InstanceServer {
  public:
    ~InstanceServer();
    InstanceServer(const InstanceServer&) = delete;
    InstanceServer& operator=(const InstanceServer&) = delete;

    // Null with alreadyRunning set when another process holds the lock; null with error on failure.
    static std::unique_ptr<InstanceServer> Start(const std::string& folder, bool* alreadyRunning,
                                                 std::string* error = nullptr);

    // Gets the words after the name; returns the answer.
    using RequestHandler = std::function<InstanceAnswer(const std::vector<std::string>& args)>;
    // From now on a line that starts with `name` is a request: the handler runs inside AcceptOne.
    void SetRequestHandler(const std::string& name, RequestHandler handler);

    // Readable when a client waits: for the program's loop to watch.
    int ListenFd() const { return listenFd_; }
    // Takes one waiting client (never blocks on accept) and reads its message, spending at most
    // timeoutMs reading it. Nothing for no client, another user's client (SO_PEERCRED), a bad message or
    // a request (answered here: what the socket does not take at once is sent by ContinueAnswers).
    std::optional<InstanceMessage> AcceptOne(int timeoutMs = 200);

    // Readable while answers wait for their clients to read them: for the program's loop to watch.
    int AnswerFd() const { return epollFd_; }
    // Sends what the clients take now, never waiting; a client that has taken nothing of its answer for
    // the stall limit is dropped.
    void ContinueAnswers();
    size_t PendingAnswers() const { return outgoing_.size(); }
    void SetAnswerStallLimit(int ms) { stallMs_ = ms; }

  private:
    struct Outgoing;
    InstanceServer();
    void Answer(int client, std::string text);
    void ArmTimer();

    int lockFd_ = -1;
    int listenFd_ = -1;
    int epollFd_ = -1;
    int timerFd_ = -1;
    int stallMs_ = 1000;
    std::string socketPath_;
    std::map<std::string, RequestHandler, std::less<>> handlers_;
    std::vector<std::unique_ptr<Outgoing>> outgoing_;
};

// Whether a program holds the instance lock in folder, for tools that must not change files under it.
bool IsInstanceRunning(const std::string& folder);

// For a second start and for other programs: delivers one message to the running instance.
bool SendInstanceMessage(const std::string& folder, const InstanceMessage& message,
                         std::string* error = nullptr);

// Sends one request and waits at most timeoutMs for its answer line (without the newline). Nothing,
// with error set, when no instance listens, the request is malformed, or no answer comes. With `list`,
// the request's answer is a list: after a first line "ok N" the N lines (without newlines) go there, and
// an answer cut short is no answer.
std::optional<std::string> RequestInstanceReply(const std::string& folder,
                                                const std::vector<std::string>& words,
                                                std::string* error = nullptr, int timeoutMs = 5000,
                                                std::vector<std::string>* list = nullptr);

}  // namespace platform
