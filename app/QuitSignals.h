#pragma once

#include <memory>

namespace app {

// SIGINT and SIGTERM become a readable pipe for the program's loop, so the program leaves through its
// normal shutdown (workers stopped, files written) instead of dying mid-write. One instance at a time;
// the old handlers come back when it goes.
class QuitSignals {
  public:
    ~QuitSignals();
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    // Null when another one is installed or the pipe cannot be made.
    static std::unique_ptr<QuitSignals> Install();
    int Fd() const { return readFd_; }
    // The signal that arrived (drains the pipe), 0 when none.
    int Take();

  private:
    QuitSignals() = default;
    int readFd_ = -1;
};

}  // namespace app
