#pragma once

// An input capture that tests play: Start answers what `failure` says, and events are handed in by the
// test, on its own thread, as the UI loop would deliver them.
#include "macro/InputCapture.h"

namespace capturetest {

class FakeInputCapture : public capture::IInputCapture {
  public:
    capture::Failure Start(const capture::Options& options, EventSink onEvent, EndSink onEnd) override {
        Stop();
        ++starts;
        if (failure != capture::Failure::Ok) {
            return failure;
        }
        options_ = options;
        onEvent_ = std::move(onEvent);
        onEnd_ = std::move(onEnd);
        running_ = true;
        return capture::Failure::Ok;
    }
    void Stop() override { running_ = false; }
    bool IsRunning() const override { return running_; }

    void Key(uint32_t scan, bool extended, bool down) {
        capture::InputEvent event;
        event.kind = capture::EventKind::Key;
        event.scan = scan;
        event.extended = extended;
        event.down = down;
        if (running_ && options_.keys) {
            onEvent_(event);
        }
    }
    void Tap(uint32_t scan, bool extended) {
        Key(scan, extended, true);
        Key(scan, extended, false);
    }
    // The capture's own end, e.g. the window's focus gone.
    void EndByItself(capture::Failure why) {
        if (running_) {
            running_ = false;
            onEnd_(why);
        }
    }
    const capture::Options& LastOptions() const { return options_; }

    capture::Failure failure = capture::Failure::Ok;
    int starts = 0;

  private:
    bool running_ = false;
    capture::Options options_;
    EventSink onEvent_;
    EndSink onEnd_;
};

}  // namespace capturetest
