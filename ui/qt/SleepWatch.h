#pragma once

#include <QDBusConnection>
#include <QObject>
#include <functional>

namespace ui::qt {

// The system's sleep and wake-up, from logind's PrepareForSleep signal: the program stops presenting
// lights and taking its own timers while the machine sleeps. A system without logind simply never says.
class SleepWatch : public QObject {
    Q_OBJECT

  public:
    // onSleep(true) just before the system sleeps, onSleep(false) once it woke. `bus` is the system bus
    // in the program.
    SleepWatch(QDBusConnection bus, std::function<void(bool sleeping)> onSleep);
    bool IsListening() const { return listening_; }

  private slots:
    void PrepareForSleep(bool start);

  private:
    std::function<void(bool)> onSleep_;
    bool listening_ = false;
};

}  // namespace ui::qt
