// SIGINT and SIGTERM reach the program's loop as work, so it quits through its normal shutdown.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <csignal>

#include "app/QuitSignals.h"
#include "ui/qt/QtEventLoop.h"

namespace {

TEST(QuitSignalsTest, ASignalQuitsTheLoopInsteadOfKillingTheProcess) {
    int argc = 1;
    char name[] = "qt_quit_signals";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    for (const int number : {SIGTERM, SIGINT}) {
        auto quitSignals = app::QuitSignals::Install();
        ASSERT_NE(quitSignals, nullptr);
        EXPECT_EQ(app::QuitSignals::Install(), nullptr) << "one at a time";
        EXPECT_EQ(quitSignals->Take(), 0);

        ui::qt::QtEventLoop loop;
        int received = 0;
        ui::IEventLoop::TimerId watch = 0;
        watch = loop.WatchReadable(quitSignals->Fd(), [&] {
            received = quitSignals->Take();
            loop.Unwatch(watch);  // from its own handler
            loop.Quit(0);
        });
        raise(number);
        raise(number);  // a second one before the loop ran is the same request
        EXPECT_FALSE(loop.RunUntil([] { return false; }));
        EXPECT_EQ(received, number);
        EXPECT_EQ(quitSignals->Take(), 0);
    }
}

}  // namespace
