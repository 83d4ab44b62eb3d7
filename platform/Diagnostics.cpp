/*
 * Keeps a process-wide diagnostic log. SetTarget, or ConfigureFromEnvironment through it, chooses
 * stderr, a file opened for appending, or nothing. Write adds one flushed line under a mutex. An
 * atomic flag lets Enabled be checked without the lock; it is true only while a target is open.
 */
#include "platform/Diagnostics.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace diag {
namespace {

std::atomic<bool> g_enabled{false};
std::mutex g_mutex;
std::FILE* g_file = nullptr;
// Only a file this code opened is closed; stderr is never closed.
bool g_ownsFile = false;

void CloseLocked() {
    if (g_ownsFile && g_file != nullptr) {
        std::fclose(g_file);
    }
    g_file = nullptr;
    g_ownsFile = false;
}

}  // namespace

bool Enabled() {
    return g_enabled.load(std::memory_order_relaxed);
}

void Write(std::string_view message) {
    if (!Enabled()) {
        return;
    }
    std::lock_guard lock(g_mutex);
    // The target can be cleared between the unlocked Enabled check and taking the lock, so it is
    // checked again here.
    if (g_file == nullptr) {
        return;
    }
    std::fwrite(message.data(), 1, message.size(), g_file);
    if (message.empty() || message.back() != '\n') {
        std::fputc('\n', g_file);
    }
    std::fflush(g_file);
}

void SetTarget(std::string_view target) {
    std::lock_guard lock(g_mutex);
    CloseLocked();
    if (target == "stderr") {
        g_file = stderr;
    } else if (!target.empty()) {
        // A file that cannot be opened prints a notice and leaves logging switched off.
        g_file = std::fopen(std::string(target).c_str(), "a");
        g_ownsFile = g_file != nullptr;
        if (g_file == nullptr) {
            std::fprintf(stderr, "diagnostics: cannot open %.*s for writing\n",
                         static_cast<int>(target.size()), target.data());
        }
    }
    g_enabled.store(g_file != nullptr, std::memory_order_relaxed);
}

void ConfigureFromEnvironment() {
    const char* value = std::getenv("MOUSESORVEK_DIAG");
    SetTarget(value != nullptr ? value : "");
}

}  // namespace diag
