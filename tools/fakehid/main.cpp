// mousesorvek-fakehid: simulated devices served as hidraw nodes through FUSE, with a fake sysfs tree,
// so the real hidraw backend can be driven end to end without hardware.
#include <fuse_lowlevel.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tools/fakehid/FakeHidOptions.h"
#include "tools/fakehid/HidrawFs.h"
#include "tools/fakehid/NodeLayout.h"
#include "tools/fakehid/SysfsTree.h"

namespace fakehid {
namespace {

namespace fs = std::filesystem;

void Error(std::string_view message) {
    std::cerr << "mousesorvek-fakehid: error: " << message << std::endl;
}

// DIR/dev must be missing or an empty folder of DIR's own file system; a mount left there by a fake that
// died, or one still serving, is reported with the way out rather than mounted over.
bool CheckMountPoint(const fs::path& dir, const fs::path& dev, std::string& error) {
    const std::string unmount = fmt::format("fusermount3 -u {}", dev.string());
    struct stat devStat {};
    if (stat(dev.c_str(), &devStat) != 0) {
        if (errno == ENOTCONN) {
            error = fmt::format(
                "{} is a stale mount left by a fake that did not stop cleanly: run '{}' and "
                "start again",
                dev.string(), unmount);
            return false;
        }
        if (errno != ENOENT) {
            error = fmt::format("cannot look at {}: {}", dev.string(), std::strerror(errno));
            return false;
        }
        return true;
    }
    struct stat dirStat {};
    if (stat(dir.c_str(), &dirStat) != 0) {
        error = fmt::format("cannot look at {}: {}", dir.string(), std::strerror(errno));
        return false;
    }
    if (devStat.st_dev != dirStat.st_dev) {
        error = fmt::format(
            "{} is already mounted (another mousesorvek-fakehid serving {}?): stop it, or "
            "run '{}' if none is running",
            dev.string(), dir.string(), unmount);
        return false;
    }
    std::error_code ec;
    if (!S_ISDIR(devStat.st_mode) || !fs::is_empty(dev, ec) || ec) {
        error = fmt::format("{} must be an empty folder", dev.string());
        return false;
    }
    return true;
}

void WakeSignal(int) {}

// Waits for SIGINT, SIGTERM or SIGHUP (blocked in every thread) and for the unplug time; on a stop it
// unplugs every device while the session still answers, so open files see the unplug, then ends the
// session loop.
class Stopper {
  public:
    Stopper(HidrawFs& fs, fuse_session* session, std::optional<unsigned> unplugAfterMs, pthread_t loopThread)
        : fs_(fs), session_(session), loopThread_(loopThread) {
        if (unplugAfterMs) {
            unplugAt_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(*unplugAfterMs);
        }
        thread_ = std::thread([this] { Run(); });
    }
    ~Stopper() {
        loopEnded_ = true;
        thread_.join();
    }

    // The session loop returned: whatever ended it, the waiting is over.
    void LoopEnded() { loopEnded_ = true; }

  private:
    void Run() {
        sigset_t stopSignals;
        sigemptyset(&stopSignals);
        sigaddset(&stopSignals, SIGINT);
        sigaddset(&stopSignals, SIGTERM);
        sigaddset(&stopSignals, SIGHUP);
        bool stopping = false;
        while (!loopEnded_) {
            auto wait = std::chrono::milliseconds(50);
            if (unplugAt_) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    *unplugAt_ - std::chrono::steady_clock::now());
                if (left.count() <= 0) {
                    unplugAt_.reset();
                    fs_.UnplugAll();
                    continue;
                }
                wait = std::min(wait, left);
            }
            const timespec timeout{0, static_cast<long>(wait.count()) * 1000000L};
            if (sigtimedwait(&stopSignals, nullptr, &timeout) > 0 && !stopping) {
                stopping = true;
                fs_.UnplugAll();
                fuse_session_exit(session_);
            }
            // The loop's thread sleeps until a signal interrupts it; repeated, as one sent just before it
            // went to sleep is lost.
            if (stopping) {
                pthread_kill(loopThread_, SIGUSR1);
            }
        }
    }

    HidrawFs& fs_;
    fuse_session* const session_;
    const pthread_t loopThread_;
    std::optional<std::chrono::steady_clock::time_point> unplugAt_;
    std::atomic<bool> loopEnded_{false};
    std::thread thread_;
};

int Serve(const FakeHidOptions& options) {
    // A test that dies must not leave its fake serving a mount: the stop signal then comes from the
    // kernel and takes the usual way (unplug, unmount, remove the tree).
    if (options.exitWithParent && (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() == 1)) {
        Error("--exit-with-parent: the process that started this one is gone");
        return kExitFailure;
    }
    const fs::path dir = options.dir;
    const fs::path dev = dir / "dev";
    std::string error;

    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        if (mkdir(dir.c_str(), 0755) != 0) {
            Error(fmt::format("cannot create {}: {}", dir.string(), std::strerror(errno)));
            return kExitFailure;
        }
    }
    // The mount point first: a fake still serving DIR owns DIR/sys, which must not be cleared.
    if (!CheckMountPoint(dir, dev, error)) {
        Error(error);
        return kExitFailure;
    }
    SysfsTree sysfs(dir / "sys");
    if (!sysfs.Prepare(error)) {
        Error(error);
        return kExitFailure;
    }
    if (mkdir(dev.c_str(), 0755) != 0 && errno != EEXIST) {
        Error(fmt::format("cannot create {}: {}", dev.string(), std::strerror(errno)));
        return kExitFailure;
    }

    std::vector<std::shared_ptr<sim::Firmware>> devices;
    for (DeviceKind kind : options.kinds) {
        devices.push_back(std::make_shared<sim::Firmware>(kind));
        for (const sim::Fault& fault : options.faults) {
            devices.back()->InjectFault(fault);
        }
    }
    const std::vector<NodeLayout> nodes = LayOutNodes(devices);
    if (!sysfs.Build(devices, nodes, error)) {
        Error(error);
        sysfs.RemoveAll();
        return kExitFailure;
    }

    // Stop signals are taken by the stopper's thread only; every thread started from here on inherits
    // the mask. SIGUSR1 stays open in this thread alone, to wake the session loop.
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGINT);
    sigaddset(&blocked, SIGTERM);
    sigaddset(&blocked, SIGHUP);
    sigaddset(&blocked, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
    struct sigaction wake {};
    wake.sa_handler = WakeSignal;  // no SA_RESTART: the loop's wait must return
    sigemptyset(&wake.sa_mask);
    sigaction(SIGUSR1, &wake, nullptr);

    HidrawFs hidraw(devices, nodes, sysfs);
    std::vector<std::string> argStrings = {"mousesorvek-fakehid", "-o", "fsname=mousesorvek-fakehid"};
    std::vector<char*> argv;
    for (auto& arg : argStrings) {
        argv.push_back(arg.data());
    }
    fuse_args args = FUSE_ARGS_INIT(static_cast<int>(argv.size()), argv.data());
    fuse_session* session =
        fuse_session_new(&args, &HidrawFs::Operations(), sizeof(fuse_lowlevel_ops), &hidraw);
    fuse_opt_free_args(&args);
    if (session == nullptr) {
        Error("cannot start the FUSE session");
        sysfs.RemoveAll();
        return kExitFailure;
    }
    if (fuse_session_mount(session, dev.c_str()) != 0) {
        Error(fmt::format("cannot mount FUSE at {} (is /dev/fuse there, and fusermount3 installed?)",
                          dev.string()));
        fuse_session_destroy(session);
        sysfs.RemoveAll();
        return kExitFailure;
    }
    hidraw.Start();
    int result = 0;
    {
        Stopper stopper(hidraw, session, options.unplugAfterMs, pthread_self());
        std::cout << "ready" << std::endl;

        sigset_t wakeOnly;
        sigemptyset(&wakeOnly);
        sigaddset(&wakeOnly, SIGUSR1);
        pthread_sigmask(SIG_UNBLOCK, &wakeOnly, nullptr);
        fuse_loop_config* config = fuse_loop_cfg_create();
        result = fuse_session_loop_mt(session, config);
        fuse_loop_cfg_destroy(config);
        pthread_sigmask(SIG_BLOCK, &wakeOnly, nullptr);
        stopper.LoopEnded();
    }
    // Ended from outside (someone unmounted DIR/dev): the devices go all the same.
    hidraw.UnplugAll();
    hidraw.Stop();
    fuse_session_unmount(session);
    fuse_session_destroy(session);
    sysfs.RemoveAll();
    if (result != 0) {
        Error(fmt::format("the FUSE session ended with an error ({})", result));
        return kExitFailure;
    }
    return kExitOk;
}

}  // namespace
}  // namespace fakehid

int main(int argc, char** argv) {
    // Whoever reads the "ready" line may go away; serving goes on.
    signal(SIGPIPE, SIG_IGN);
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    const auto options = fakehid::ParseFakeHidArgs(args, error);
    if (!options) {
        fakehid::Error(error);
        std::cerr << "run 'mousesorvek-fakehid --help' for the options\n";
        return fakehid::kExitUsage;
    }
    if (options->help) {
        std::cout << fakehid::UsageText();
        return fakehid::kExitOk;
    }
    return fakehid::Serve(*options);
}
