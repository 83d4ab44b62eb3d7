#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "device/HidBus.h"

namespace platform {

// The folder for per-user lock files: $XDG_RUNTIME_DIR, or where it is unset a private folder of the
// user's, "<tmp>/mousesorvek-UID" (created 0700; refused when it is not a folder of the user's that only
// the user may enter). nullopt with a reason when neither can be had.
std::optional<std::string> RuntimeFolder(std::string& error);
std::optional<std::string> RuntimeFolderFor(const char* xdgRuntimeDir, const std::string& tmp, unsigned uid,
                                            std::string& error);

// The lock file name for a node: "hidraw3.lock" for /dev/hidraw3; a node of a simulated tree gets a
// hash of its path as well, so two trees used at once never share a lock.
std::string HidrawLockName(const std::string& nodePath, bool systemRoot);

// One user of a device at a time: an advisory flock on a lock file per device, taken by the channels that
// open the device for writing. The channels of one table share the lock (the program opens a command and
// a notification channel on the same node); the last to go releases it. A lock held through another table
// (another program, or another table standing for one in a test) gives InUse.
class HidrawLockTable {
  public:
    class Lock;

    // `folder` empty: RuntimeFolder() at the first Acquire.
    explicit HidrawLockTable(std::string folder = {});
    ~HidrawLockTable();
    HidrawLockTable(const HidrawLockTable&) = delete;
    HidrawLockTable& operator=(const HidrawLockTable&) = delete;

    // nullptr with `error` set (InUse, or Failed when the lock file cannot be had).
    std::shared_ptr<Lock> Acquire(const std::string& lockName, HidOpenError& error);

  private:
    struct State;
    std::shared_ptr<State> state_;
};

// The table every bus of this process shares: one program, one owner of each lock.
std::shared_ptr<HidrawLockTable> ProcessHidrawLockTable();

}  // namespace platform
