// The sleep watch on a bus of the test's own, with logind's signal sent by a stand-in for it.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "ui/qt/SleepWatch.h"

namespace {

using namespace std::chrono_literals;

// A private message bus: dbus-daemon with the session configuration, its address read from its output.
class PrivateBus {
  public:
    // Launches a private dbus-daemon and reads the bus address it prints. On any failure Address()
    // stays empty, which the test turns into a failed assertion.
    PrivateBus() {
        int out[2];
        if (pipe(out) != 0) {
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            // The child's stdout becomes the pipe's write end, and --print-address=1 makes the
            // daemon write its address there.
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--print-address=1", "--nopidfile",
                   static_cast<char*>(nullptr));
            // Reached only if exec fails; _exit avoids running the parent's copied exit handlers
            // and buffers in the child.
            _exit(127);
        }
        // The parent closes its write end, so a child that dies without writing gives end-of-file
        // instead of a hang.
        close(out[1]);
        pollfd wait{out[0], POLLIN, 0};
        char buffer[512] = {};
        // Waits up to 10 seconds for output, then takes a single read as the whole address,
        // keeping the buffer's last byte as a terminator.
        if (pid_ > 0 && poll(&wait, 1, 10000) == 1) {
            const ssize_t n = read(out[0], buffer, sizeof buffer - 1);
            address_.assign(buffer, n > 0 ? static_cast<size_t>(n) : 0);
            // Strips the trailing newline; on an empty string find_last_not_of gives npos, npos +
            // 1 wraps to 0, and the string stays empty.
            address_.erase(address_.find_last_not_of("\r\n") + 1);
        }
        close(out[0]);
    }
    // Terminates and reaps the daemon so no process outlives the test.
    ~PrivateBus() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& Address() const { return address_; }

  private:
    pid_t pid_ = -1;
    std::string address_;
};

TEST(SleepWatchTest, LogindsSignalSaysSleepingAndAwake) {
    int argc = 1;
    char name[] = "qt_sleep_watch";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    PrivateBus daemon;
    ASSERT_FALSE(daemon.Address().empty()) << "dbus-daemon did not start";
    ASSERT_EQ(daemon.Address().rfind("unix:", 0), 0u) << daemon.Address();

    QDBusConnection listener =
        QDBusConnection::connectToBus(QString::fromStdString(daemon.Address()), "listener");
    QDBusConnection logind =
        QDBusConnection::connectToBus(QString::fromStdString(daemon.Address()), "logind");
    ASSERT_TRUE(listener.isConnected() && logind.isConnected());
    // Owning the name org.freedesktop.login1 makes this connection the sender the watch is meant
    // to hear.
    ASSERT_TRUE(logind.registerService("org.freedesktop.login1"));

    std::vector<bool> heard;
    ui::qt::SleepWatch watch(listener, [&](bool sleeping) { heard.push_back(sleeping); });
    ASSERT_TRUE(watch.IsListening());

    const auto send = [&](const char* path, bool start) {
        QDBusMessage signal =
            QDBusMessage::createSignal(path, "org.freedesktop.login1.Manager", "PrepareForSleep");
        signal << start;
        ASSERT_TRUE(logind.send(signal));
    };
    send("/org/freedesktop/login1", true);
    // Same interface and member from another object path; it must be ignored, so only two values
    // are heard.
    send("/elsewhere", true);  // not logind's manager object
    send("/org/freedesktop/login1", false);
    const auto end = std::chrono::steady_clock::now() + 10s;
    // Signals arrive through the event loop, so events are processed until two are heard or 10
    // seconds pass.
    while (heard.size() < 2 && std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    // One more short turn lets an unexpected extra signal show up before the list is checked.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));

    QDBusConnection::disconnectFromBus("listener");
    QDBusConnection::disconnectFromBus("logind");
}

TEST(SleepWatchTest, WithoutABusItListensToNothing) {
    int argc = 1;
    char name[] = "qt_sleep_watch";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    // No daemon listens at that path, so the connection never comes up and the watch must report
    // that it is not listening.
    QDBusConnection none = QDBusConnection::connectToBus(QString("unix:path=/nonexistent/bus"), "none");
    ui::qt::SleepWatch watch(none, [](bool) {});
    EXPECT_FALSE(watch.IsListening());
    QDBusConnection::disconnectFromBus("none");
}

}  // namespace
