// The program's loop over Qt: workers post and send in order, stop tokens and shutdown release waiting
// senders without running their work, timers may stop themselves.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ui/qt/QtEventLoop.h"

namespace {

class QtEventLoopTest : public ::testing::Test {
  protected:
    void SetUp() override { app_ = std::make_unique<QCoreApplication>(argc_, argv_); }
    void TearDown() override { app_.reset(); }

    int argc_ = 1;
    char name_[16] = "qt_event_loop";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QCoreApplication> app_;
};

TEST_F(QtEventLoopTest, WorkerPostsAndSendsRunInOrderOnTheLoopThread) {
    ui::qt::QtEventLoop loop;
    const auto loopThread = std::this_thread::get_id();
    std::vector<std::string> ran;
    bool allOnLoopThread = true;
    auto record = [&](std::string what) {
        allOnLoopThread = allOnLoopThread && std::this_thread::get_id() == loopThread;
        ran.push_back(std::move(what));
    };
    std::optional<intptr_t> sent;
    std::jthread worker([&] {
        loop.Post([&] { record("a"); });
        loop.Post([&] { record("b"); });
        sent = loop.Send([&] {
            record("c");
            return intptr_t{42};
        });
        loop.Post([&] { record("d"); });
    });
    // A send from the loop's own thread runs at once, ahead of the queue.
    EXPECT_EQ(loop.Send([] { return intptr_t{7}; }), 7);
    EXPECT_TRUE(loop.RunUntil([&] { return ran.size() == 4; }));
    worker.join();
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_TRUE(allOnLoopThread);
    EXPECT_EQ(sent, 42);
}

// The loop is not running while the worker waits, so only the stop request or the shutdown can release
// it (a broken release hangs the join and the test times out); the work it sent must never run.
TEST_F(QtEventLoopTest, StoppedOrShutDownSendReturnsNothingAndItsWorkNeverRuns) {
    for (const bool shutDown : {false, true}) {
        SCOPED_TRACE(shutDown ? "shutdown" : "stop token");
        ui::qt::QtEventLoop loop;
        std::atomic<bool> sentRan = false;
        std::optional<intptr_t> result = 1;
        std::stop_source stop;
        std::jthread worker([&] {
            result = loop.Send(
                [&] {
                    sentRan = true;
                    return intptr_t{1};
                },
                stop.get_token());
        });
        if (shutDown) {
            loop.Shutdown();
        } else {
            stop.request_stop();
        }
        worker.join();
        EXPECT_EQ(result, std::nullopt);
        bool later = false;
        QMetaObject::invokeMethod(
            app_.get(), [&] { later = true; }, Qt::QueuedConnection);
        EXPECT_TRUE(loop.RunUntil([&] { return later; }));
        EXPECT_FALSE(sentRan);
        if (shutDown) {
            bool posted = false;
            loop.Post([&] { posted = true; });
            QCoreApplication::processEvents();
            EXPECT_FALSE(posted) << "work posted after the shutdown must be refused";
        }
    }
}

TEST_F(QtEventLoopTest, TimersRepeatStopThemselvesAndQuitEndsTheRun) {
    ui::qt::QtEventLoop loop;
    const uint64_t started = loop.NowMs();
    int oneShotFires = 0;
    int periodicFires = 0;
    ui::IEventLoop::TimerId oneShot = 0;
    oneShot = loop.StartTimer(1, [&] {
        ++oneShotFires;
        loop.StopTimer(oneShot);  // from its own handler: must not free what is running
    });
    ui::IEventLoop::TimerId periodic = 0;
    periodic = loop.StartTimer(5, [&] {
        if (++periodicFires == 3) {
            loop.StopTimer(periodic);
            loop.Quit(7);
        }
    });
    EXPECT_FALSE(loop.RunUntil([] { return false; }));
    EXPECT_EQ(periodicFires, 3);
    EXPECT_EQ(oneShotFires, 1);
    EXPECT_GE(loop.NowMs() - started, 10u) << "a 5 ms timer fired three times too soon";
    EXPECT_TRUE(loop.IsQuitting());
    EXPECT_EQ(loop.ExitCode(), 7);
    // The quit stays pending for an outer run.
    EXPECT_FALSE(loop.RunUntil([] { return false; }));
}

}  // namespace
