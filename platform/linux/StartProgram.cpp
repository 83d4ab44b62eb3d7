/*
 * Starts a program detached by forking twice. The child forks a grandchild and exits at once, so
 * the caller reaps it right away, while the grandchild runs in its own session. A close-on-exec
 * pipe carries the grandchild's errno back if chdir or exec fails. End of file with no bytes means
 * exec succeeded.
 */
#include "platform/linux/StartProgram.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

bool StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                  const std::string& folder) {
    if (::access(program.c_str(), X_OK) != 0) {
        return false;
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : arguments) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);

    // The grandchild reports a failed exec through a pipe that exec closes on success.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        return false;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return false;
    }
    if (child == 0) {
        // Only async-signal-safe calls from here: the parent has other threads.
        ::close(report[0]);
        const pid_t grandchild = ::fork();
        if (grandchild != 0) {
            ::_exit(grandchild < 0 ? 1 : 0);
        }
        ::setsid();
        int error = 0;
        if (::chdir(folder.c_str()) != 0) {
            error = errno;
        } else {
            ::execv(program.c_str(), argv.data());
            error = errno;
        }
        [[maybe_unused]] const ssize_t n = ::write(report[1], &error, sizeof error);
        ::_exit(127);
    }
    ::close(report[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t got;
    do {
        got = ::read(report[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);
    // Success needs the child to exit with 0, meaning the second fork worked, and the pipe to
    // close empty. Reading 0 means every write end closed: the parent's, the child's at exit, and
    // the grandchild's at exec.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && got == 0;
}

}  // namespace platform
