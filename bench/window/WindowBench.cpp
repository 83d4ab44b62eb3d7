// Start-up, memory and CPU at rest of the program's window, side by side with a bare Qt window, each a
// whole process on its own X server; then the animated device picture (a simulated mouse, the window in
// use) and a bare Qt window repainting as many lights, both running over the same sampling windows, and
// the program once more with its window not in use. Usage:
//   mousesorvek_window_bench [--runs N] [--idle SECONDS] [--windows N] [--window SECONDS] [--display :N]
//                            [--devices KINDS] [-- PROGRAM ARGS...]
// --devices: the simulated devices of the animated run (default mouse); with a keyboard among them its
// picture is the one shown, and the bare window repaints its 126 lights.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fmt/core.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ProcessProbe.h"

// The environment this benchmark was started with; Spawn copies it into each child, minus any
// names the caller overrides.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Creates a fresh, uniquely named directory under the system temp folder. mkdtemp replaces the
// trailing XXXXXX of the pattern in place, inside the string's buffer. Returns an empty string
// when creation fails.
std::string PrivateFolder(const char* pattern) {
    std::string path = (fs::temp_directory_path() / pattern).string();
    if (mkdtemp(path.data()) == nullptr) {
        return {};
    }
    return path;
}

// One measured program: its command line, the per-run start times and resident sizes, and idle
// figures that stay at -1 until MeasureIdle succeeds.
struct Subject {
    std::string label;
    std::vector<std::string> argv;
    std::vector<double> startMs;
    std::vector<double> residentMiB;
    double idleCpuPercent = -1;
    double idleWakeupsPerSecond = -1;
    // Each Subject gets its own folder when constructed. It is reused as the runtime and config
    // home of all its starts and its idle run, and removed at the end of main.
    std::string folder = PrivateFolder("ms-bench-XXXXXX");
};

// Starts argv[0] as a child with the current environment overridden by extraEnv. An inherited
// entry is dropped when some extra entry begins with its name and "=", so DISPLAY=:0 with an extra
// DISPLAY=:90 leaves only DISPLAY=:90. Returns the child's pid, or -1 when the spawn fails.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        const auto name = entry.substr(0, entry.find('='));
        const bool replaced = std::any_of(extraEnv.begin(), extraEnv.end(),
                                          [&](const std::string& x) { return x.rfind(name + "=", 0) == 0; });
        if (!replaced) {
            env.push_back(entry);
        }
    }
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    // These char pointers borrow the buffers of argv and env, which outlive the posix_spawn call
    // below.
    std::vector<char*> args;
    std::vector<char*> envp;
    for (const auto& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    for (const auto& e : env) {
        envp.push_back(const_cast<char*>(e.c_str()));
    }
    args.push_back(nullptr);
    envp.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn does no PATH search, so argv[0] must be a path to the executable.
    if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), envp.data()) != 0) {
        return -1;
    }
    return pid;
}

// Asks the process to end, then polls for its exit every 10 ms for up to 5 s (500 tries) before
// killing it outright. Either way the child is reaped.
void Stop(pid_t pid) {
    kill(pid, SIGTERM);
    for (int i = 0; i < 500; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// Reads the _NET_WM_PID property of a window. Returns -1 when the window has none or when the
// property is not a single 32-bit cardinal.
long WindowPid(Display* display, Window window) {
    // Interned once, on the first call, with that call's display.
    static const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data != nullptr) {
        if (count == 1 && format == 32) {
            // Xlib hands format-32 property data back as an array of long, hence the read through
            // long.
            pid = *reinterpret_cast<long*>(data);
        }
        XFree(data);
    }
    return pid;
}

// Waits for a top-level window of each process to be mapped: the windows in the order of pids, or
// nothing after the timeout.
std::optional<std::vector<Window>> WaitMapped(Display* display, const std::vector<pid_t>& pids,
                                              std::chrono::milliseconds timeout) {
    // None marks a pid whose window has not been seen yet; the first MapNotify for each pid wins
    // and later ones are ignored.
    std::vector<Window> windows(pids.size(), None);
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        // Drains every queued event first. Only MapNotify matters, and the root window reports it
        // because main selects SubstructureNotifyMask on it.
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != MapNotify) {
                continue;
            }
            const long pid = WindowPid(display, event.xmap.window);
            for (size_t i = 0; i < pids.size(); ++i) {
                if (pid == pids[i] && windows[i] == None) {
                    windows[i] = event.xmap.window;
                }
            }
        }
        if (std::none_of(windows.begin(), windows.end(), [](Window w) { return w == None; })) {
            return windows;
        }
        // Blocks on the X connection until more events arrive or the deadline passes. The wait is
        // at least 1 ms, so a deadline less than a millisecond away does not turn into a
        // zero-timeout busy loop.
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        poll(&fd, 1, static_cast<int>(std::max<int64_t>(1, left.count())));
    }
    return std::nullopt;
}

// Single-pid form, for callers that only need to know whether the window appeared.
bool WaitMapped(Display* display, pid_t pid, std::chrono::milliseconds timeout) {
    return WaitMapped(display, std::vector<pid_t>{pid}, timeout).has_value();
}

// The window takes the keyboard focus and the pointer rests over its middle: the window is in use.
void Use(Display* display, Window window) {
    // The window's middle is converted to root coordinates so the pointer can be warped there: an
    // 800×572 window at the root origin puts the pointer at 400, 286.
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window, &attributes);
    int x = 0;
    int y = 0;
    Window child = None;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), attributes.width / 2,
                          attributes.height / 2, &x, &y, &child);
    XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
    XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, x, y);
    // XSync makes the focus and pointer changes reach the server before the caller starts sleeping
    // and sampling.
    XSync(display, False);
}

// No window has the focus and the pointer rests where none lies.
void LeaveAlone(Display* display, int x, int y) {
    XSetInputFocus(display, PointerRoot, RevertToPointerRoot, CurrentTime);
    XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, x, y);
    XSync(display, False);
}

// The environment of each measured process: the test display, Qt's X backend, and a runtime and
// config folder under the given folder. Settings written by one start are therefore read by the
// next start sharing that folder.
std::vector<std::string> RunEnv(const std::string& display, const std::string& folder) {
    return {"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb", "XDG_RUNTIME_DIR=" + folder,
            "XDG_CONFIG_HOME=" + folder + "/config"};
}

// One start: the time until mapped and the resident size a second later. Every start of a subject shares
// one user folder, as a user's starts do; the first (which creates the settings) is a warm-up, not counted.
bool MeasureStart(Display* display, const std::string& displayName, Subject& subject, bool counted) {
    const std::string folder = subject.folder;
    // The clock starts before the spawn, so the time covers process creation as well as everything
    // up to the mapping.
    const auto begin = Clock::now();
    const pid_t pid = Spawn(subject.argv, RunEnv(displayName, folder));
    if (pid < 0) {
        return false;
    }
    const bool mapped = WaitMapped(display, pid, std::chrono::seconds(15));
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
    // Failed or uncounted starts record nothing. A counted start whose process cannot be read a
    // second later also records nothing, which leaves fewer samples than runs.
    if (mapped && counted) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        if (const auto sample = bench::SampleProcess(pid)) {
            subject.startMs.push_back(ms);
            subject.residentMiB.push_back(static_cast<double>(sample->residentKiB) / 1024.0);
        }
    }
    Stop(pid);
    // Returning whether the window mapped lets main stop all further starts after one that never
    // appears.
    return mapped;
}

// Starts the subject once more, lets it settle, then takes its CPU time and voluntary wake-ups
// over `seconds`. For example, 0.1 CPU seconds over 20 s gives 0.5 % of one core.
bool MeasureIdle(Display* display, const std::string& displayName, Subject& subject, int seconds) {
    const std::string& folder = subject.folder;
    const pid_t pid = Spawn(subject.argv, RunEnv(displayName, folder));
    bool ok = pid > 0 && WaitMapped(display, pid, std::chrono::seconds(15));
    if (ok) {
        std::this_thread::sleep_for(std::chrono::seconds(3));  // let start-up work settle
        const auto before = bench::SampleProcess(pid);
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        const auto after = bench::SampleProcess(pid);
        ok = before && after;
        if (ok) {
            subject.idleCpuPercent = (after->cpuSeconds - before->cpuSeconds) / seconds * 100.0;
            subject.idleWakeupsPerSecond = static_cast<double>(after->wakeups - before->wakeups) / seconds;
        }
    }
    // Stopped whether or not measuring succeeded, as long as the spawn gave a pid.
    if (pid > 0) {
        Stop(pid);
    }
    return ok;
}

// Both processes run side by side, each sampled over the same windows; the cost of the program's
// picture is told as its CPU over the bare window's in each, so load from elsewhere on the machine
// weighs on both alike.
struct Animated {
    // One entry per sampling window for each process. ratios only gets an entry where the bare
    // window used some CPU, so it can be shorter than the other two.
    std::vector<double> programPercent;
    std::vector<double> barePercent;
    std::vector<double> ratios;
    // These stay at -1 unless the final, unused phase is measured.
    double unusedPercent = -1;
    double unusedWakeupsPerSecond = -1;
};

// CPU percent of one core over a wall interval: 0.4 more CPU seconds over 8 s gives 5 %.
double PercentOver(const bench::ProcessSample& before, const bench::ProcessSample& after, double seconds) {
    return (after.cpuSeconds - before.cpuSeconds) / seconds * 100.0;
}

// Runs the program with simulated devices beside the bare lights window, sampling both over
// `windows` intervals of `seconds`. It then stops the bare window and samples the program alone,
// unused, over `idleSeconds`. Both use fresh folders, removed at the end, so nothing from the
// start-up runs carries over.
bool MeasureAnimated(Display* display, const std::string& displayName, const Subject& program,
                     const std::vector<std::string>& bare, const std::string& devices, int windows,
                     int seconds, int idleSeconds, Animated& result) {
    const std::string folder = PrivateFolder("ms-bench-XXXXXX");
    const std::string bareFolder = PrivateFolder("ms-bench-XXXXXX");
    std::vector<std::string> env = RunEnv(displayName, folder);
    // Only the program is given the simulated device kinds.
    env.push_back("MOUSESORVEK_VIRTUAL_DEVICES=" + devices);
    const pid_t programPid = Spawn(program.argv, env);
    const pid_t barePid = Spawn(bare, RunEnv(displayName, bareFolder));
    bool ok = programPid > 0 && barePid > 0;
    // Both pids are waited for together, and the result keeps pid order, so index 0 is the
    // program's window.
    const auto mapped =
        ok ? WaitMapped(display, {programPid, barePid}, std::chrono::seconds(15)) : std::nullopt;
    ok = ok && mapped.has_value();
    if (ok) {
        // Only the program's window is put in use; the bare window animates on its own timer
        // regardless.
        Use(display, (*mapped)[0]);
        std::this_thread::sleep_for(std::chrono::seconds(3));  // start-up work and the device's arrival
        // Sampling stops at the first window in which either process cannot be read.
        for (int i = 0; i < windows && ok; ++i) {
            const auto programBefore = bench::SampleProcess(programPid);
            const auto bareBefore = bench::SampleProcess(barePid);
            std::this_thread::sleep_for(std::chrono::seconds(seconds));
            const auto programAfter = bench::SampleProcess(programPid);
            const auto bareAfter = bench::SampleProcess(barePid);
            ok = programBefore && bareBefore && programAfter && bareAfter;
            if (ok) {
                const double programPercent = PercentOver(*programBefore, *programAfter, seconds);
                const double barePercent = PercentOver(*bareBefore, *bareAfter, seconds);
                result.programPercent.push_back(programPercent);
                result.barePercent.push_back(barePercent);
                // Example: program 1.2 %, bare 0.8 % gives a ratio of 1.5. A bare reading of 0
                // would divide by zero, so that window adds no ratio.
                if (barePercent > 0) {
                    result.ratios.push_back(programPercent / barePercent);
                }
            }
        }
    }
    // The bare window is stopped before the unused phase, so the program is then measured with no
    // other window animating.
    if (barePid > 0) {
        Stop(barePid);
    }
    if (ok) {
        // Out of the way of the program's window, which is centred on the screen.
        LeaveAlone(display, 0, 0);
        // A 2 s pause separates the change of focus and pointer from the interval that is
        // measured.
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const auto before = bench::SampleProcess(programPid);
        std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
        const auto after = bench::SampleProcess(programPid);
        ok = before && after;
        if (ok) {
            result.unusedPercent = PercentOver(*before, *after, idleSeconds);
            result.unusedWakeupsPerSecond =
                static_cast<double>(after->wakeups - before->wakeups) / idleSeconds;
        }
    }
    if (programPid > 0) {
        Stop(programPid);
    }
    fs::remove_all(folder);
    fs::remove_all(bareFolder);
    return ok;
}

// Takes a copy, so the caller's order is kept. For an even count it returns the upper of the two
// middle values, e.g. 3 for {1, 2, 3, 4}, and it returns 0 for no values.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Formats min, median and max, each 7 wide with `digits` decimals; each nested {} takes the
// precision from the argument that follows the value.
std::string Figures(const std::vector<double>& values, int digits = 1) {
    if (values.empty()) {
        return "no runs";
    }
    return fmt::format("min {:7.{}f}  median {:7.{}f}  max {:7.{}f}",
                       *std::min_element(values.begin(), values.end()), digits, Median(values), digits,
                       *std::max_element(values.begin(), values.end()), digits);
}

// Picks the first display number from 90 to 139 that has neither an X socket nor a lock file in
// /tmp, or -1 when all are taken.
int FreeDisplayNumber() {
    for (int n = 90; n < 140; ++n) {
        if (!fs::exists(fmt::format("/tmp/.X11-unix/X{}", n)) &&
            !fs::exists(fmt::format("/tmp/.X{}-lock", n))) {
            return n;
        }
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 10;
    int idleSeconds = 20;
    int windows = 5;
    int windowSeconds = 8;
    std::string displayName;
    std::string devices = "mouse";
    const fs::path here = fs::canonical("/proc/self/exe").parent_path();
    std::vector<std::string> program{(here / "mousesorvek").string()};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Each numeric option is clamped to at least 1, so 0, a negative number or a non-number
        // (for which atoi gives 0) all become 1.
        if (arg == "--runs" && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--idle" && i + 1 < argc) {
            idleSeconds = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--windows" && i + 1 < argc) {
            windows = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--window" && i + 1 < argc) {
            windowSeconds = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--devices" && i + 1 < argc) {
            devices = argv[++i];
        } else if (arg == "--display" && i + 1 < argc) {
            displayName = argv[++i];
        } else if (arg == "--") {
            // Everything after -- replaces the program's command line; its first word must be the
            // path to run.
            program.assign(argv + i + 1, argv + argc);
            break;
        } else {
            fmt::print(
                stderr,
                "usage: {} [--runs N] [--idle SECONDS] [--windows N] [--window SECONDS] [--display :N] "
                "[--devices KINDS] [-- PROGRAM ARGS...]\n",
                argv[0]);
            return 2;
        }
    }

    pid_t server = -1;
    // Without --display, a private Xvfb on a free number is started and then stopped at the end.
    // With --display, the given server is used and left running.
    if (displayName.empty()) {
        const int number = FreeDisplayNumber();
        displayName = fmt::format(":{}", number);
        server = Spawn({"/usr/bin/Xvfb", displayName, "-screen", "0", "2400x900x24", "-nolisten", "tcp"}, {});
    }
    Display* display = nullptr;
    // The server may still be starting, so connecting is retried every 10 ms for up to 5 s.
    for (int i = 0; i < 500 && display == nullptr; ++i) {
        display = XOpenDisplay(displayName.c_str());
        if (display == nullptr) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    if (display == nullptr) {
        fmt::print(stderr, "cannot open X display {}\n", displayName);
        if (server > 0) {
            Stop(server);
        }
        return 1;
    }
    // A window may be gone by the time its properties are read; that is no reason to stop measuring.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    // Needed by WaitMapped: the MapNotify events of top-level windows reach this client only
    // through the root's substructure notifications.
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XFlush(display);

    // Index 0 is the program and index 1 the bare window, an order the code below relies on. Each
    // folder comes from Subject's member default.
    std::vector<Subject> subjects{{"mousesorvek", program, {}, {}},
                                  {"bare Qt window", {(here / "mousesorvek_bare_window").string()}, {}, {}}};
    bool ok = true;
    // Run 0 is the uncounted warm-up, so each subject starts runs + 1 times.
    for (int run = 0; run <= runs && ok; ++run) {
        for (auto& subject : subjects) {  // alternate, so drift hits both alike
            ok = ok && MeasureStart(display, displayName, subject, run > 0);
        }
    }
    // Once ok is false, the remaining measurements are skipped by short-circuit, yet the report
    // below is still printed with whatever was collected.
    for (auto& subject : subjects) {
        ok = ok && MeasureIdle(display, displayName, subject, idleSeconds);
    }
    Animated animated;
    // Any device list containing "keyboard" switches the bare window to the 126 keyboard caps and
    // the report to the keyboard's picture.
    const bool keyboard = devices.find("keyboard") != std::string::npos;
    ok = ok && MeasureAnimated(
                   display, displayName, subjects[0],
                   {(here / "mousesorvek_bare_window").string(), keyboard ? "--keyboard-lights" : "--lights"},
                   devices, windows, windowSeconds, idleSeconds, animated);

    fmt::print("Window start-up, {} runs each, X server {} without a window manager\n", runs, displayName);
    for (const auto& s : subjects) {
        fmt::print("  {:<15} until mapped, ms:        {}\n", s.label, Figures(s.startMs));
        fmt::print("  {:<15} resident 1 s later, MiB: {}\n", s.label, Figures(s.residentMiB));
        fmt::print("  {:<15} at rest over {} s: {:.3f} % of one core, {:.1f} wake-ups/s\n", s.label,
                   idleSeconds, s.idleCpuPercent, s.idleWakeupsPerSecond);
    }
    const double base = Median(subjects[1].startMs);
    // The ratio is printed only when the bare window has a positive median start time, which
    // avoids dividing by zero.
    if (base > 0) {
        fmt::print("  start-up ratio of medians (mousesorvek / bare): {:.2f}\n",
                   Median(subjects[0].startMs) / base);
    }
    fmt::print(
        "The {} picture in use (simulated: {}) beside a bare Qt window repainting {} lights 30 times "
        "a second, {} windows of {} s, % of one core:\n",
        keyboard ? "keyboard's" : "mouse's", devices, keyboard ? 126 : 7, windows, windowSeconds);
    fmt::print("  {:<15} {}\n", "mousesorvek", Figures(animated.programPercent, 2));
    fmt::print("  {:<15} {}\n", "bare Qt lights", Figures(animated.barePercent, 2));
    fmt::print("  {:<15} {}\n", "ratio", Figures(animated.ratios, 2));
    fmt::print("  median ratio (mousesorvek / bare, window by window): {:.2f}\n", Median(animated.ratios));
    fmt::print(
        "  mousesorvek with its window not in use, over {} s: {:.3f} % of one core, {:.1f} wake-ups/s\n",
        idleSeconds, animated.unusedPercent, animated.unusedWakeupsPerSecond);
    // The subjects' folders outlive every measurement that used them, so they are removed only
    // here.
    for (const auto& subject : subjects) {
        fs::remove_all(subject.folder);
    }
    XCloseDisplay(display);
    if (server > 0) {
        Stop(server);
    }
    if (!ok) {
        fmt::print(stderr, "a window did not appear within 15 s or its process could not be read\n");
        return 1;
    }
    return 0;
}
