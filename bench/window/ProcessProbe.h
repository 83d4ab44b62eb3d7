#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>

namespace bench {

// What the kernel says about a running process, summed over its threads.
struct ProcessSample {
    double cpuSeconds = 0;     // user + system, of the threads alive when sampled
    uint64_t wakeups = 0;      // voluntary context switches: each is a sleep the process woke from
    uint64_t residentKiB = 0;  // VmRSS
};

std::optional<ProcessSample> SampleProcess(pid_t pid);

}  // namespace bench
