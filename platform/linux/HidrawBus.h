#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "device/HidBus.h"
#include "platform/linux/HidrawLock.h"
#include "platform/linux/HidrawSysfs.h"

namespace platform {

// The HID bus of the system: hidraw nodes found through sysfs, one interface path per top-level
// collection; opening a path binds the channel to that collection's report ids.
class HidrawBus : public IHidBus {
  public:
    // `locks`: whose device locks the channels share; another table stands for another program.
    explicit HidrawBus(HidrawRoot root, std::shared_ptr<HidrawLockTable> locks = ProcessHidrawLockTable());

    const HidrawRoot& Root() const { return root_; }

    bool EnumeratePaths(std::vector<std::string>& paths) override;
    std::shared_ptr<IHidChannel> Open(const std::string& path, const HidOpenFlags& flags) override;
    std::shared_ptr<IHidChannel> OpenWithError(const std::string& path, const HidOpenFlags& flags,
                                               HidOpenError& error) override;
    // Moves on when a node or its class entry is added, removed, replaced or changes owner or mode,
    // read from the file attributes alone: a full enumeration reads and parses every descriptor.
    std::optional<uint64_t> ChangeMark() override;
    // Opens the node without asking anything of the device and checks it is still the same one.
    bool IsPresent(const std::string& path) override;

  private:
    // Opens the node a path names and checks it is the USB device the path says; the descriptor is not
    // read. -1 with `error` set on failure.
    int OpenNode(const std::string& path, const HidOpenFlags& flags, HidAttributes& attributes,
                 HidOpenError& error) const;

    const HidrawRoot root_;
    const std::shared_ptr<HidrawLockTable> locks_;
    std::mutex markMutex_;  // guards the two below
    uint64_t lastFingerprint_ = 0;
    uint64_t mark_ = 0;
};

// What an errno from opening a node means to the user.
HidOpenError::Kind OpenErrorKindOf(int errorNumber);

// The bus of the real devices, or of the simulated tree MOUSESORVEK_HID_ROOT names when this is called.
std::shared_ptr<IHidBus> MakeSystemHidBus();

}  // namespace platform
