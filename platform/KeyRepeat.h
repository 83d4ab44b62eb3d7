#pragma once

#include <memory>
#include <string>

namespace platform {

// The desktop's key repeat, which a keyboard's own delay and rate take over while it is connected.
class IKeyRepeat {
  public:
    virtual ~IKeyRepeat() = default;
    // The first call remembers the desktop's own values. False when the desktop did not take them.
    virtual bool Apply(int delayMs, int intervalMs) = 0;
    // The desktop's own values come back (nothing when Apply never took).
    virtual void Restore() = 0;
};

// The X11 desktop's (XKB) on `display` (empty: $DISPLAY); null where there is none to reach, so the
// values are only stored.
std::unique_ptr<IKeyRepeat> MakeX11KeyRepeat(const std::string& display = {});

}  // namespace platform
