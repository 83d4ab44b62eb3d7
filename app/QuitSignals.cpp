/*
 * Turns SIGINT and SIGTERM into bytes on a nonblocking pipe. Install creates the pipe, saves the
 * old handlers and installs OnSignal, which writes the signal number to the write end. Take drains
 * the read end. The destructor restores the old handlers and closes both ends. A non-negative
 * writeFd marks an instance as installed.
 */
#include "app/QuitSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace app {

namespace {

// Atomic because the handler reads it; -1 makes the handler write nothing.
std::atomic<int> writeFd{-1};
struct sigaction oldInt {};
struct sigaction oldTerm {};

// Only async-signal-safe calls here.
void OnSignal(int number) {
    // write may change errno under the interrupted code, so it is put back afterwards.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    const int fd = writeFd.load();
    if (fd >= 0) {
        [[maybe_unused]] const ssize_t n = write(fd, &byte, 1);  // a full pipe already holds a request
    }
    errno = saved;
}

}  // namespace

std::unique_ptr<QuitSignals> QuitSignals::Install() {
    if (writeFd.load() >= 0) {
        return nullptr;
    }
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        return nullptr;
    }
    std::unique_ptr<QuitSignals> installed(new QuitSignals());
    installed->readFd_ = fds[0];
    writeFd = fds[1];
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // With SA_RESTART, system calls interrupted in the main code resume instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, &oldInt);
    sigaction(SIGTERM, &action, &oldTerm);
    return installed;
}

QuitSignals::~QuitSignals() {
    // The handlers go back before the write end is closed, so no new signal reaches OnSignal while
    // the descriptor closes.
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGTERM, &oldTerm, nullptr);
    const int fd = writeFd.exchange(-1);
    close(fd);
    close(readFd_);
}

int QuitSignals::Take() {
    int last = 0;
    unsigned char byte = 0;
    // The nonblocking read fails once the pipe is empty. Only the last byte is kept, so SIGINT
    // followed by SIGTERM returns SIGTERM's number.
    while (read(readFd_, &byte, 1) == 1) {
        last = byte;
    }
    return last;
}

}  // namespace app
