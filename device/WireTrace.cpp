/*
 * Keeps one process-wide trace file behind a mutex, with an atomic flag that lets Record return at
 * once when tracing is off. Open and Close switch the file and the flag together under the lock.
 */
#include "device/WireTrace.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace wiretrace {
namespace {

std::atomic<bool> g_enabled{false};
std::mutex g_mutex;
std::FILE* g_file = nullptr;

}  // namespace

bool Enabled() {
    return g_enabled.load(std::memory_order_relaxed);
}

bool Open(std::string_view path) {
    std::lock_guard lock(g_mutex);
    if (g_file != nullptr) {
        std::fclose(g_file);
    }
    g_file = std::fopen(std::string(path).c_str(), "a");
    // The flag follows the open's outcome, so a failed Open also turns tracing off.
    g_enabled.store(g_file != nullptr, std::memory_order_relaxed);
    return g_file != nullptr;
}

void ConfigureFromEnvironment() {
    // An empty value counts as unset.
    if (const char* path = std::getenv("MOUSESORVEK_HID_TRACE"); path != nullptr && *path != '\0') {
        if (!Open(path)) {
            std::fprintf(stderr, "wire trace: cannot open %s for writing\n", path);
        }
    }
}

void Close() {
    std::lock_guard lock(g_mutex);
    g_enabled.store(false, std::memory_order_relaxed);
    if (g_file != nullptr) {
        std::fclose(g_file);
        g_file = nullptr;
    }
}

void Record(char direction, const uint8_t* data, size_t length) {
    if (!Enabled()) {
        return;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string line;
    // The direction and newline take 2 chars and each byte 3; 'R' with bytes 0x01 and 0xAB gives
    // "R 01 ab" plus the newline.
    line.reserve(2 + length * 3);
    line.push_back(direction);
    for (size_t i = 0; i < length; ++i) {
        line.push_back(' ');
        line.push_back(kHex[data[i] >> 4]);
        line.push_back(kHex[data[i] & 0x0F]);
    }
    line.push_back('\n');
    std::lock_guard lock(g_mutex);
    // The file is checked again under the lock because Close may run between the flag test and
    // here; the line is formatted before taking the lock to keep the hold short.
    if (g_file != nullptr) {
        std::fwrite(line.data(), 1, line.size(), g_file);
        std::fflush(g_file);
    }
}

}  // namespace wiretrace
