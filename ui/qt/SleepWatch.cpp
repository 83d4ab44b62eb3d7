/*
 * Forwards logind's PrepareForSleep signal from the given bus to a callback, when the subscription
 * can be made.
 */
#include "ui/qt/SleepWatch.h"

namespace ui::qt {

SleepWatch::SleepWatch(QDBusConnection bus, std::function<void(bool)> onSleep)
    : onSleep_(std::move(onSleep)) {
    // False when the bus is disconnected or the connect fails; the callback then never runs.
    listening_ = bus.isConnected() && bus.connect("org.freedesktop.login1", "/org/freedesktop/login1",
                                                  "org.freedesktop.login1.Manager", "PrepareForSleep", this,
                                                  SLOT(PrepareForSleep(bool)));
}

void SleepWatch::PrepareForSleep(bool start) {
    if (onSleep_) {
        onSleep_(start);
    }
}

}  // namespace ui::qt
