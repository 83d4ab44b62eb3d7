// The main window's worker slots: every worker is asked to stop at once, each outcome is written in slot
// order, and no thread is left behind, even one that overstays its wait.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "app/WorkerSlots.h"
#include "platform/Diagnostics.h"

namespace {

namespace fs = std::filesystem;

// Reads the whole file as bytes. A file that does not exist yet gives an empty string, so a
// polling loop simply keeps waiting.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Waits for its stop request the way every worker must: interruptibly.
void UntilStopped(std::stop_token stop) {
    // The stop_token overload of wait returns once a stop is requested. Because the predicate
    // never holds, the stop request is the only way out.
    std::mutex mutex;
    std::condition_variable_any wake;
    std::unique_lock lock(mutex);
    wake.wait(lock, stop, [] { return false; });
}

// Starts three workers in slots 0, 2 and 8. One ends on request, one throws after its request, and
// one ignores it. The log must then hold exactly one outcome line per slot, in slot order, with an
// error line and the slot's index for each empty slot.
TEST(WorkerSlotsTest, StopWritesEachSlotsOutcomeAndJoinsLateWorkers) {
    // The pid in the name keeps concurrent runs apart, and removing the file first keeps an
    // earlier run's lines out of the final comparison.
    const fs::path log = fs::path(testing::TempDir()) / ("worker_slots_" + std::to_string(getpid()) + ".log");
    fs::remove(log);
    diag::SetTarget(log.string());

    // These are atomic because the worker in slot 8, the releaser thread and the test thread all
    // read or write them.
    std::atomic<bool> released{false};
    std::atomic<bool> lateEnded{false};
    {
        // The scope destroys the slots before the diagnostics target is cleared, so nothing the
        // destructor might log is lost.
        app::WorkerSlots slots;
        ASSERT_TRUE(slots.Start(0, UntilStopped));
        ASSERT_TRUE(slots.Start(2, [](std::stop_token stop) {
            UntilStopped(stop);
            throw std::runtime_error("left in the middle");
        }));
        // Ignores its stop request until the test lets it go, after its wait ran out.
        ASSERT_TRUE(slots.Start(8, [&](std::stop_token) {
            while (!released) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            lateEnded = true;
        }));
        // A refused Start returns false: an occupied slot, an index equal to kSlotCount, or a
        // negative index are all turned away.
        EXPECT_FALSE(slots.Start(0, UntilStopped)) << "a slot holds one worker";
        EXPECT_FALSE(slots.Start(app::WorkerSlots::kSlotCount, UntilStopped));
        EXPECT_FALSE(slots.Start(-1, UntilStopped));

        // Polls the log for text that appears only in slot 8's expected outcome line, so worker 8
        // is released only after StopAll has stopped waiting for it. StopAll must still join that
        // worker afterwards.
        std::thread releaser([&] {
            while (ReadAll(log).find("超时") == std::string::npos) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            released = true;
        });
        slots.StopAll();
        releaser.join();
        EXPECT_TRUE(lateEnded) << "StopAll returns only once every worker ended";
        for (int i = 0; i < app::WorkerSlots::kSlotCount; ++i) {
            EXPECT_FALSE(slots.IsOccupied(i)) << i;
        }
    }
    diag::SetTarget("");

    std::string expected;
    for (int i = 0; i < app::WorkerSlots::kSlotCount; ++i) {
        switch (i) {
            case 0:
                expected += "所有对象处于激发状态\n";
                break;
            case 2:
                expected += "所有对象处于激发状态，但其中有未释放的Mutex 对象\n";
                break;
            case 8:
                expected += "所有对象处于非激发状态，超时\n";
                break;
            default:
                expected += "错误\n" + std::to_string(i) + "\n";
        }
    }
    EXPECT_EQ(ReadAll(log), expected);
    fs::remove(log);
}

// No StopAll call is made here, so the destructor alone must request stop and join. Otherwise
// every UntilStopped would block and the scope's end would hang.
TEST(WorkerSlotsTest, DestroyingStopsAndJoinsTheWorkers) {
    std::atomic<int> ended{0};
    {
        app::WorkerSlots slots;
        for (int slot : {0, 2, 8}) {
            ASSERT_TRUE(slots.Start(slot, [&](std::stop_token stop) {
                UntilStopped(stop);
                ++ended;
            }));
        }
    }
    // The count is three only if every worker got past its wait before the destructor returned.
    EXPECT_EQ(ended, 3);
}

}  // namespace
