#pragma once

#include <memory>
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

  private:
    const HidrawRoot root_;
    const std::shared_ptr<HidrawLockTable> locks_;
};

// What an errno from opening a node means to the user.
HidOpenError::Kind OpenErrorKindOf(int errorNumber);

// The bus of the real devices, or of the simulated tree MOUSESORVEK_HID_ROOT names when this is called.
std::shared_ptr<IHidBus> MakeSystemHidBus();

}  // namespace platform
