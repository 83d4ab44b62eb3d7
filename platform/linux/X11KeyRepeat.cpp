// The desktop's key repeat through XKB, on a connection of its own: Qt's is not ours to use.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include "platform/Diagnostics.h"
#include "platform/KeyRepeat.h"

namespace platform {
namespace {

class X11KeyRepeat final : public IKeyRepeat {
  public:
    explicit X11KeyRepeat(Display* display) : display_(display) {}
    ~X11KeyRepeat() override {
        Restore();
        XCloseDisplay(display_);
    }
    X11KeyRepeat(const X11KeyRepeat&) = delete;
    X11KeyRepeat& operator=(const X11KeyRepeat&) = delete;

    bool Apply(int delayMs, int intervalMs) override {
        if (!saved_) {
            unsigned delay = 0;
            unsigned interval = 0;
            if (!XkbGetAutoRepeatRate(display_, XkbUseCoreKbd, &delay, &interval)) {
                diag::Write("key repeat: the desktop's repeat rate cannot be read");
                return false;
            }
            savedDelay_ = delay;
            savedInterval_ = interval;
            saved_ = true;
        }
        const bool set = XkbSetAutoRepeatRate(display_, XkbUseCoreKbd, static_cast<unsigned>(delayMs),
                                              static_cast<unsigned>(intervalMs));
        XSync(display_, False);
        return set;
    }

    void Restore() override {
        if (!saved_) {
            return;
        }
        XkbSetAutoRepeatRate(display_, XkbUseCoreKbd, savedDelay_, savedInterval_);
        XSync(display_, False);
        saved_ = false;
    }

  private:
    Display* display_;
    bool saved_ = false;
    unsigned savedDelay_ = 0;
    unsigned savedInterval_ = 0;
};

}  // namespace

std::unique_ptr<IKeyRepeat> MakeX11KeyRepeat(const std::string& display) {
    int major = XkbMajorVersion;
    int minor = XkbMinorVersion;
    int error = 0;
    Display* connection =
        XkbOpenDisplay(display.empty() ? nullptr : display.c_str(), nullptr, nullptr, &major, &minor, &error);
    if (connection == nullptr) {
        return nullptr;  // no X display, or no XKB on it
    }
    return std::make_unique<X11KeyRepeat>(connection);
}

}  // namespace platform
