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

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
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
#include <utility>
#include <vector>

#include "tests/gui_tree.h"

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

// Leak reports from inside libdbus (Qt's tray probe), written once per test process: the file must be found
// wherever the tests were built, and a compiler cache may hand the sources relative paths.
inline std::string LeakSuppressions() {
    struct File {
        fs::path path = fs::temp_directory_path() / ("ms_gui_lsan_" + std::to_string(getpid()) + ".supp");
        File() { std::ofstream(path) << "leak:libdbus-1.so\n"; }
        ~File() {
            std::error_code ignored;
            fs::remove(path, ignored);
        }
    };
    static const File file;
    return file.path.string();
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
    env.push_back(std::string("LSAN_OPTIONS=") +
                  (lsan != nullptr && *lsan != '\0' ? std::string(lsan) + ":" : "") +
                  "suppressions=" + LeakSuppressions());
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

// The screen's pixels over a window's rectangle: what a user sees there, whichever window is on top.
struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;

    // The share of pixels whose every channel lies between those of a and b (0xRRGGBB, alpha ignored),
    // give or take one step of rounding.
    double ShareBetween(uint32_t a, uint32_t b) const {
        if (rgb.empty()) {
            return 0;
        }
        size_t inside = 0;
        for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
            bool in = true;
            for (int channel = 0; channel < 3; ++channel) {
                const int shift = 16 - 8 * channel;
                const int x = static_cast<int>((a >> shift) & 0xFF);
                const int y = static_cast<int>((b >> shift) & 0xFF);
                const int v = rgb[i + static_cast<size_t>(channel)];
                in = in && v >= std::min(x, y) - 1 && v <= std::max(x, y) + 1;
            }
            inside += in ? 1 : 0;
        }
        return static_cast<double>(inside) / static_cast<double>(rgb.size() / 3);
    }
};

// The share of pixels that differ between two pictures of the same size (all of them for any other two).
inline double ShareDiffering(const Screenshot& a, const Screenshot& b) {
    if (a.rgb.empty() || a.rgb.size() != b.rgb.size()) {
        return 1.0;
    }
    size_t differing = 0;
    for (size_t i = 0; i + 2 < a.rgb.size(); i += 3) {
        differing += a.rgb[i] != b.rgb[i] || a.rgb[i + 1] != b.rgb[i + 1] || a.rgb[i + 2] != b.rgb[i + 2];
    }
    return static_cast<double>(differing) / static_cast<double>(a.rgb.size() / 3);
}

// A binary PPM (P6) as xwdtopnm writes it; empty when it is not one.
inline Screenshot ReadPpm(const std::string& data) {
    Screenshot shot;
    std::istringstream in(data);
    std::string magic;
    int maxval = 0;
    if (!(in >> magic >> shot.width >> shot.height >> maxval) || magic != "P6" || maxval <= 0 ||
        maxval > 65535) {
        return {};
    }
    in.get();  // the one white-space character before the pixels
    const size_t samples = static_cast<size_t>(shot.width) * static_cast<size_t>(shot.height) * 3;
    const size_t bytes = maxval > 255 ? 2 : 1;
    const size_t start = static_cast<size_t>(in.tellg());
    if (data.size() < start + samples * bytes) {
        return {};
    }
    shot.rgb.resize(samples);
    for (size_t i = 0; i < samples; ++i) {
        const auto* p = reinterpret_cast<const uint8_t*>(data.data() + start + i * bytes);
        const int value = bytes == 2 ? (p[0] << 8 | p[1]) : p[0];
        shot.rgb[i] = static_cast<uint8_t>(value * 255 / maxval);
    }
    return shot;
}

// The non-empty lines of a tool's output.
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) {
            lines.push_back(line);
        }
    }
    return lines;
}

class XSession {
  public:
    // False with a reason when Xvfb is not installed: the only case a GUI test may skip.
    static bool Available(std::string& why) {
        for (const char* tool : {"Xvfb", "openbox", "xdotool", "xprop", "xwininfo", "xwd", "xwdtopnm"}) {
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
            // Trayer owns the tray selection before it maps its panel. On a loaded machine it has been seen
            // to give up once while the window manager settles, so it gets a second start.
            for (int attempt = 0; attempt < 2 && (attempt == 0 || TrayWindow().empty()); ++attempt) {
                tray_.reset();
                tray_ = std::make_unique<Process>(
                    std::vector<std::string>{"trayer", "--edge", "top", "--align", "right", "--widthtype",
                                             "request", "--height", "32", "--SetDockType", "true"},
                    Env(), dir_ / "trayer.out", dir_ / "trayer.err");
            }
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
    // The display's name, e.g. ":5".
    const std::string& DisplayName() const { return display_; }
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
    // The main window, mapped or not (empty when there is none or more than one).
    // Once it is the only window of that name: on a loaded machine a second, hidden one has been seen for a
    // moment after start.
    std::string MainWindow() const {
        std::string found;
        WaitUntil(
            [&] {
                const auto all = Named(Lines(Search({})));
                found = all.size() == 1 ? all.front() : std::string();
                return !found.empty();
            },
            5s);
        return found;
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

    // The program's shown windows as "mousesorvekctl ui tree" prints them now; none while no program answers.
    std::vector<UiWindow> UiTree() const {
        const ToolRun run = Tool({MS_CTL_BINARY, "ui", "tree"});
        return run.code == 0 ? ParseUiTree(run.out) : std::vector<UiWindow>{};
    }
    // Polls the tree until the control is there and `holds` holds for it (by default: shown and enabled).
    std::optional<UiControl> WaitForControl(const std::string& name,
                                            const std::function<bool(const UiControl&)>& holds = Usable,
                                            const std::string& window = "",
                                            std::chrono::milliseconds limit = 20s) const {
        std::optional<UiControl> found;
        WaitUntil(
            [&] {
                found = FindControl(UiTree(), name, window);
                return found && holds(*found);
            },
            limit);
        return found && holds(*found) ? found : std::nullopt;
    }
    // Clicks the centre of the control with the pointer once it is shown and enabled; false when it never
    // is. `window` picks the window class where two windows have a control of that name.
    bool ClickControl(const std::string& name, int button = 1, const std::string& window = "") const {
        const auto control = WaitForControl(name, Usable, window);
        if (!control) {
            return false;
        }
        const auto [x, y] = control->rect.Centre();
        return Tool({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "click",
                     std::to_string(button)})
                   .code == 0;
    }
    static bool Usable(const UiControl& control) { return control.visible && control.enabled; }
    // Clicks the shown control of a window class that shows exactly `text`: a combo's rows are named by
    // nothing else in its drop-down.
    bool ClickText(const std::string& text, const std::string& window = "ComboDropDown") const {
        std::optional<UiControl> found;
        WaitUntil([&] {
            found.reset();
            for (const UiWindow& w : UiTree()) {
                for (const UiControl& control : w.controls) {
                    if (w.cls == window && control.text == text && Usable(control)) {
                        found = control;
                    }
                }
            }
            return found.has_value();
        });
        if (!found) {
            return false;
        }
        const auto [x, y] = found->rect.Centre();
        return Tool({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "click", "1"}).code == 0;
    }

    // What the screen shows over a window. -screen reads the root window there. Without it xwd reads
    // window by window, and where windows have colormaps of their own (Qt's have) it takes an overlapping
    // popup's or dialog's area from the window under it, where that one is hidden: black.
    Screenshot Capture(const std::string& window) const {
        const fs::path file = dir_ / "capture.ppm";
        Tool({"sh", "-c",
              "xwd -silent -screen -id " + window + " | xwdtopnm >'" + file.string() + "' 2>/dev/null"});
        return ReadPpm(ReadFile(file));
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

    fs::path dir_;
    std::string display_;
    std::string error_;
    std::unique_ptr<Process> xvfb_;
    std::unique_ptr<Process> wm_;
    std::unique_ptr<Process> tray_;
    int started_ = 0;
};

// A test with an X session of its own and no notification area; skipped where Xvfb is missing.
class SessionTest : public testing::Test {
  protected:
    void SetUp() override {
        std::string why;
        if (!XSession::Available(why)) {
            GTEST_SKIP() << why;
        }
        session_ = std::make_unique<XSession>(false);
        ASSERT_EQ(session_->Error(), "");
    }

    std::unique_ptr<XSession> session_;
};

}  // namespace guitest
