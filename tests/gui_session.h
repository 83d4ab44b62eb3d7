#pragma once

// An X session of a test's own (Xvfb on a free display, openbox, optionally trayer as the notification
// area) and the processes the GUI tests start in it: the real program and the X tools that look at it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace guitest {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline bool OnPath(const std::string& tool) {
    return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Polls until done() holds or the limit passes: a guard against hanging, not a measurement.
inline bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// The caller's environment without what would steer the program elsewhere, plus `extra` (NAME=VALUE).
inline std::vector<std::string> CleanEnvironment(const std::vector<std::string>& extra) {
    static const char* const kDropped[] = {
        "DISPLAY=",         "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=",          "XDG_RUNTIME_DIR=",
        "XDG_CONFIG_HOME=", "MOUSESORVEK_",     "DBUS_SESSION_BUS_ADDRESS=", "HOME=",
        "LSAN_OPTIONS="};
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        bool dropped = false;
        for (const char* prefix : kDropped) {
            dropped = dropped || entry.rfind(prefix, 0) == 0;
        }
        if (!dropped) {
            env.push_back(entry);
        }
    }
    // A sanitized program is checked for leaks of its own, not of the desktop libraries under it.
    const char* lsan = std::getenv("LSAN_OPTIONS");
    const fs::path suppressions = fs::path(__FILE__).parent_path() / "gui_lsan.supp";
    env.push_back(std::string("LSAN_OPTIONS=") +
                  (lsan != nullptr && *lsan != '\0' ? std::string(lsan) + ":" : "") +
                  "suppressions=" + suppressions.string());
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

// A child process; killed and reaped when the test lets go of it still running.
class Process {
  public:
    Process(const std::vector<std::string>& argv, const std::vector<std::string>& env, const fs::path& out,
            const fs::path& err, int keepFd = -1) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (keepFd >= 0) {
            posix_spawn_file_actions_adddup2(&actions, keepFd, 3);
        }
        std::vector<char*> args;
        for (const auto& a : argv) {
            args.push_back(const_cast<char*>(a.c_str()));
        }
        args.push_back(nullptr);
        std::vector<char*> envp;
        for (const auto& e : env) {
            envp.push_back(const_cast<char*>(e.c_str()));
        }
        envp.push_back(nullptr);
        if (posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), envp.data()) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Process() {
        if (Running()) {
            kill(pid_, SIGKILL);
            Wait(10s);
        }
    }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool Started() const { return pid_ > 0; }
    bool Running() const { return pid_ > 0 && !status_; }
    void Signal(int number) const {
        if (Running()) {
            kill(pid_, number);
        }
    }
    // The exit code (a signal as 128 + its number), or nothing while it still runs after `limit`.
    std::optional<int> Wait(std::chrono::milliseconds limit) {
        WaitUntil(
            [&] {
                int status = 0;
                if (!status_ && pid_ > 0 && waitpid(pid_, &status, WNOHANG) == pid_) {
                    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                }
                return status_.has_value();
            },
            limit);
        return status_;
    }

  private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

struct ToolRun {
    int code = -1;
    std::string out;
};

class XSession {
  public:
    // False with a reason when Xvfb is not installed: the only case a GUI test may skip.
    static bool Available(std::string& why) {
        for (const char* tool : {"Xvfb", "openbox", "xdotool", "xprop", "xwininfo"}) {
            if (!OnPath(tool)) {
                why = std::string(tool) + " is not installed (scripts/install-deps installs it)";
                return false;
            }
        }
        return true;
    }

    explicit XSession(bool withTray) {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::temp_directory_path() /
               ("ms_gui_" + std::to_string(getpid()) + "_" + info->test_suite_name() + "_" + info->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "runtime");
        fs::create_directories(dir_ / "config");
        fs::create_directories(dir_ / "home");
        chmod((dir_ / "runtime").c_str(), 0700);

        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) {
            error_ = "no pipe";
            return;
        }
        // -displayfd picks a free display and says which, so parallel tests never collide.
        xvfb_ =
            std::make_unique<Process>(std::vector<std::string>{"Xvfb", "-displayfd", "3", "-screen", "0",
                                                               "1280x800x24", "-nolisten", "tcp", "-noreset"},
                                      CleanEnvironment({}), dir_ / "xvfb.out", dir_ / "xvfb.err", fds[1]);
        close(fds[1]);
        std::string number;
        char c = 0;
        while (read(fds[0], &c, 1) == 1 && c != '\n') {
            number += c;
        }
        close(fds[0]);
        if (number.empty()) {
            error_ = "Xvfb did not start: " + ReadFile(dir_ / "xvfb.err");
            return;
        }
        display_ = ":" + number;
        wm_ = std::make_unique<Process>(std::vector<std::string>{"openbox", "--sm-disable"}, Env(),
                                        dir_ / "openbox.out", dir_ / "openbox.err");
        // The window manager is ready once it announces itself on the root window.
        if (!WaitUntil([&] {
                return Tool({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).out.find("window id") !=
                       std::string::npos;
            })) {
            error_ = "openbox did not start: " + ReadFile(dir_ / "openbox.err");
            return;
        }
        if (withTray) {
            tray_ = std::make_unique<Process>(
                std::vector<std::string>{"trayer", "--edge", "top", "--align", "right", "--widthtype",
                                         "request", "--height", "32", "--SetDockType", "true"},
                Env(), dir_ / "trayer.out", dir_ / "trayer.err");
            // Trayer owns the tray selection before it maps its panel.
            if (TrayWindow().empty()) {
                error_ = "trayer did not start: " + ReadFile(dir_ / "trayer.err");
                return;
            }
        }
    }

    ~XSession() {
        tray_.reset();
        wm_.reset();
        xvfb_.reset();
        fs::remove_all(dir_);
    }

    const std::string& Error() const { return error_; }
    const fs::path& Dir() const { return dir_; }
    fs::path DiagFile() const { return dir_ / "diag.log"; }

    std::vector<std::string> Env(const std::vector<std::string>& extra = {}) const {
        std::vector<std::string> env = CleanEnvironment(
            {"DISPLAY=" + display_, "QT_QPA_PLATFORM=xcb", "XDG_RUNTIME_DIR=" + (dir_ / "runtime").string(),
             "XDG_CONFIG_HOME=" + (dir_ / "config").string(), "HOME=" + (dir_ / "home").string(),
             "MOUSESORVEK_DIAG=" + DiagFile().string()});
        env.insert(env.end(), extra.begin(), extra.end());
        return env;
    }

    // Runs an X tool to its end on this display.
    ToolRun Tool(const std::vector<std::string>& argv) const {
        Process tool(argv, Env(), dir_ / "tool.out", dir_ / "tool.err");
        const auto code = tool.Wait(20s);
        return {code.value_or(-1), ReadFile(dir_ / "tool.out")};
    }

    std::unique_ptr<Process> StartProgram(const std::vector<std::string>& args = {},
                                          const std::vector<std::string>& env = {}) {
        std::vector<std::string> argv{MS_PROGRAM_BINARY};
        argv.insert(argv.end(), args.begin(), args.end());
        const std::string n = std::to_string(++started_);
        return std::make_unique<Process>(argv, Env(env), dir_ / ("program" + n + ".out"),
                                         dir_ / ("program" + n + ".err"));
    }
    std::string ProgramErrors(int n) const {
        return ReadFile(dir_ / ("program" + std::to_string(n) + ".err"));
    }

    // The visible windows called "MouseSorvek" (exactly: the tray icon's window is "mousesorvek").
    std::vector<std::string> VisibleMainWindows() const { return Named(Lines(Search({"--onlyvisible"}))); }
    // The main window, mapped or not (empty when there is none or more than one). Its id may change
    // while the program runs, as Qt makes a window anew when its flags change.
    std::string MainWindow() const {
        const auto all = Named(Lines(Search({})));
        return all.size() == 1 ? all.front() : std::string();
    }
    // Every visible window of the program: the main window, the tray icon, popup menus.
    std::string VisibleProgramWindows() const { return Search({"--onlyvisible"}); }
    std::string ActiveWindow() const { return Trim(Tool({"xdotool", "getactivewindow"}).out); }
    // "Normal", "Iconic", or "" for a withdrawn (hidden) window.
    std::string WmState(const std::string& window) const {
        const std::string out = Tool({"xprop", "-id", window, "WM_STATE"}).out;
        for (const char* state : {"Normal", "Iconic"}) {
            if (out.find(std::string("window state: ") + state) != std::string::npos) {
                return state;
            }
        }
        return "";
    }
    bool IsViewable(const std::string& window) const {
        return Tool({"xwininfo", "-id", window}).out.find("Map State: IsViewable") != std::string::npos;
    }

    std::string TrayWindow() const {
        std::string found;
        WaitUntil([&] {
            const auto windows = Lines(Tool({"xdotool", "search", "--onlyvisible", "--class", "trayer"}).out);
            found = windows.empty() ? "" : windows.front();
            return !found.empty();
        });
        return found;
    }

    // Clicks a window at a point of its own (its middle when none is given).
    void Click(const std::string& window, int button, std::optional<std::pair<int, int>> at = {}) const {
        std::pair<int, int> point;
        if (at) {
            point = *at;
        } else {
            const std::string geometry = Tool({"xdotool", "getwindowgeometry", window}).out;
            int w = 0;
            int h = 0;
            const size_t pos = geometry.find("Geometry: ");
            if (pos != std::string::npos) {
                std::sscanf(geometry.c_str() + pos, "Geometry: %dx%d", &w, &h);
            }
            point = {w / 2, h / 2};
        }
        Tool({"xdotool", "mousemove", "--window", window, std::to_string(point.first),
              std::to_string(point.second), "click", std::to_string(button)});
    }

  private:
    std::string Search(const std::vector<std::string>& options) const {
        std::vector<std::string> argv{"xdotool", "search"};
        argv.insert(argv.end(), options.begin(), options.end());
        argv.insert(argv.end(), {"--class", "^mousesorvek$"});
        return Tool(argv).out;
    }
    // xdotool matches names without regard to case.
    std::vector<std::string> Named(const std::vector<std::string>& windows) const {
        std::vector<std::string> named;
        for (const auto& window : windows) {
            if (Trim(Tool({"xdotool", "getwindowname", window}).out) == "MouseSorvek") {
                named.push_back(window);
            }
        }
        return named;
    }
    static std::string Trim(std::string text) {
        while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
            text.pop_back();
        }
        return text;
    }
    static std::vector<std::string> Lines(const std::string& text) {
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            if (!line.empty()) {
                lines.push_back(line);
            }
        }
        return lines;
    }

    fs::path dir_;
    std::string display_;
    std::string error_;
    std::unique_ptr<Process> xvfb_;
    std::unique_ptr<Process> wm_;
    std::unique_ptr<Process> tray_;
    int started_ = 0;
};

}  // namespace guitest
