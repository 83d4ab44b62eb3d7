#pragma once

// Runs the real mousesorvekctl as a user would, for the tests that check its exit codes and output.

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace ctltest {

struct CtlRun {
    int code = -1;
    std::string out;
    std::string err;
};

inline std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// `args` goes through the shell as written (quote JSON with single quotes); `env` is a list of
// NAME=VALUE settings. The program's own switches are cleared first, so the caller's environment
// never leaks into a test. Output is captured in `scratch`.
inline CtlRun RunCtl(const std::filesystem::path& scratch, const std::string& args,
                     const std::string& env = "") {
    const std::string command =
        "env -u MOUSESORVEK_VIRTUAL_DEVICES -u MOUSESORVEK_HID_TRACE -u MOUSESORVEK_DIAG -u "
        "MOUSESORVEK_DATA_DIR "
        "-u MOUSESORVEK_HID_ROOT " +
        env + " " + std::string(MS_CTL_BINARY) + " " + args + " >" + (scratch / "out").string() + " 2>" +
        (scratch / "err").string();
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadAll(scratch / "out"), ReadAll(scratch / "err")};
}

}  // namespace ctltest
