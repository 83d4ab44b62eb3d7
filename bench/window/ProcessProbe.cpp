#include "ProcessProbe.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace bench {

namespace {

std::optional<std::string> ReadAll(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The number after "key:" in a /proc status file.
uint64_t StatusField(const std::string& text, const std::string& key) {
    const auto at = text.find(key + ":");
    if (at == std::string::npos) {
        return 0;
    }
    return std::stoull(text.substr(at + key.size() + 1));
}

}  // namespace

std::optional<ProcessSample> SampleProcess(pid_t pid) {
    const std::string base = "/proc/" + std::to_string(pid);
    const auto stat = ReadAll(base + "/stat");
    const auto status = ReadAll(base + "/status");
    if (!stat || !status) {
        return std::nullopt;
    }
    // Fields after the command name (which may hold spaces): state is field 3, utime 14, stime 15.
    std::istringstream fields(stat->substr(stat->rfind(')') + 2));
    std::string field;
    uint64_t utime = 0;
    uint64_t stime = 0;
    for (int index = 3; fields >> field; ++index) {
        if (index == 14) {
            utime = std::stoull(field);
        } else if (index == 15) {
            stime = std::stoull(field);
            break;
        }
    }
    ProcessSample sample;
    sample.cpuSeconds = static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
    sample.residentKiB = StatusField(*status, "VmRSS");
    uint64_t runNs = 0;
    bool haveRunNs = false;
    if (DIR* tasks = opendir((base + "/task").c_str())) {
        while (dirent* entry = readdir(tasks)) {
            if (entry->d_name[0] == '.') {
                continue;
            }
            const std::string task = base + "/task/" + entry->d_name;
            if (const auto status = ReadAll(task + "/status")) {
                sample.wakeups += StatusField(*status, "voluntary_ctxt_switches");
            }
            // Nanoseconds on a CPU: the clock ticks of stat are 10 ms, a tenth of what a light costs in
            // a second.
            if (const auto schedstat = ReadAll(task + "/schedstat")) {
                runNs += std::strtoull(schedstat->c_str(), nullptr, 10);
                haveRunNs = true;
            }
        }
        closedir(tasks);
    }
    if (haveRunNs) {
        sample.cpuSeconds = static_cast<double>(runNs) / 1e9;
    }
    return sample;
}

}  // namespace bench
