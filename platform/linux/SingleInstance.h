#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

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

std::string FormatInstanceMessage(const InstanceMessage& message);
// Nothing for anything but one well-formed line.
std::optional<InstanceMessage> ParseInstanceMessage(std::string_view line);

// Where the lock and the socket live: $XDG_RUNTIME_DIR when set, else a private folder of the user's
// (BASE/mousesorvek-UID, made with mode 0700). A folder that is a link, someone else's or open to others
// is refused: its socket could be anyone's. Nothing on error.
std::optional<std::string> InstanceFolder(std::string* error = nullptr, const std::string& base = "/tmp");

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

    // Readable when a client waits: for the program's loop to watch.
    int ListenFd() const { return listenFd_; }
    // Takes one waiting client (never blocks on accept) and reads its message, waiting at most
    // timeoutMs for it. Nothing for no client, another user's client (SO_PEERCRED) or a bad message.
    std::optional<InstanceMessage> AcceptOne(int timeoutMs = 200);

  private:
    InstanceServer() = default;
    int lockFd_ = -1;
    int listenFd_ = -1;
    std::string socketPath_;
};

// Whether a program holds the instance lock in folder, for tools that must not change files under it.
bool IsInstanceRunning(const std::string& folder);

// For a second start and for other programs: delivers one message to the running instance.
bool SendInstanceMessage(const std::string& folder, const InstanceMessage& message,
                         std::string* error = nullptr);

}  // namespace platform
