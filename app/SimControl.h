#pragma once

#include <memory>
#include <string>
#include <vector>

#include "device/HidBus.h"

namespace sim {
class SimBus;
}

namespace app {

// Plays the running program's simulated devices from outside ("mousesorvekctl sim ..." over the
// instance socket): unplug, plug, the resolution button, a look at device memory. Only the devices of
// the program's own in-process bus can be played; with real hardware (or the hidraw tree of
// MOUSESORVEK_HID_ROOT) every request is refused. UI thread.
class SimControl {
  public:
    // `bus`: the bus the device list uses, null when there is none.
    explicit SimControl(const std::shared_ptr<IHidBus>& bus);

    // The words after the request name (VERB KIND [ADDR LEN]); the answer line, "ok ..." or "error ...".
    std::string Handle(const std::vector<std::string>& args);

  private:
    std::shared_ptr<sim::SimBus> bus_;
};

}  // namespace app
