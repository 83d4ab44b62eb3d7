/*
 * Exercises DeterministicEventLoop, whose clock moves only through Advance and which runs timers
 * and posted work in time order. Timers can be armed through the paint manager for a control or a
 * window. A Send from a worker thread blocks until the UI thread runs the queued work, or until a
 * stop token or Shutdown lets it go without a result. Also covered: the process-wide message
 * registry, and the window lifecycle of modal runs, show and minimize state, and messages left for
 * a window that has been destroyed.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/Folders.h"
#include "ui/Button.h"
#include "ui/Container.h"
#include "ui/Messages.h"
#include "ui_test_support.h"

namespace {

using Strings = std::vector<std::string>;

// Advance is relative: 19 then 61 ends at 80. The 20 ms timer fires at 20, 40, 60 and 80, and the
// one-shot fires only at 30. At 40 both due timers run in the order they were started, and the
// posted item runs at the same time 40, right after its poster. The two repeating timers stay
// armed.
TEST(UiLoop, TimersFireInTimeOrderAndStopInsideTheirHandler) {
    ui::DeterministicEventLoop loop;
    std::vector<std::string> fired;
    ui::IEventLoop::TimerId oneShot = 0;
    // oneShot is captured by reference and assigned once StartTimer returns, which is before the
    // handler first runs at 30.
    oneShot = loop.StartTimer(30, [&] {
        fired.push_back("once@" + std::to_string(loop.NowMs()));
        loop.StopTimer(oneShot);
    });
    loop.StartTimer(20, [&] { fired.push_back("every20@" + std::to_string(loop.NowMs())); });
    loop.StartTimer(40, [&] {
        fired.push_back("post@" + std::to_string(loop.NowMs()));
        loop.Post([&] { fired.push_back("posted@" + std::to_string(loop.NowMs())); });
    });
    loop.Advance(19);
    EXPECT_TRUE(fired.empty());
    loop.Advance(61);
    EXPECT_EQ(fired, (Strings{"every20@20", "once@30", "every20@40", "post@40", "posted@40", "every20@60",
                              "every20@80", "post@80", "posted@80"}));
    EXPECT_EQ(loop.NowMs(), 80u);
    EXPECT_EQ(loop.ArmedTimerCount(), 2u);
}

// Control and window timers through the paint manager, as the program arms them.
class TimerControl : public ui::Control {
  public:
    // The one-shot 1001 re-arms 1000 with a 5 ms period, so 1000 fires every 5 ms from then on.
    void DoEvent(ui::UiEvent& event) override {
        if (event.type == ui::EventType::Timer) {
            fired.push_back(std::to_string(event.wParam) + "@" + std::to_string(event.timestamp));
            if (event.wParam == 1001) {
                KillTimer(1001);  // one-shot, as the program uses them
                SetTimer(1000, 5);
            }
            return;
        }
        Control::DoEvent(event);
    }
    std::vector<std::string> fired;
};

// Arming id 1000 again replaces its earlier period, so the 100 ms setting never fires. Timer 1001
// fires at 500, and its handler re-arms 1000 to fire at 505 and 510. The window timer fires once
// at 100 and is then killed by its own handler, so only one message is recorded.
TEST(UiLoop, PaintManagerTimersPerControlAndWindow) {
    uitest::TempSkin skin;
    skin.Write("w.xml", uitest::WindowXml("10,10", "<VerticalLayout/>"));
    ui::DeterministicEventLoop loop;
    uitest::TestWindow window("w.xml");
    ASSERT_TRUE(window.Create(loop, skin.resources)) << window.GetError();
    auto* root = dynamic_cast<ui::Container*>(window.GetPaintManager().GetRoot());
    auto* control = static_cast<TimerControl*>(root->Add(std::make_unique<TimerControl>()));
    control->SetTimer(1001, 500);
    control->SetTimer(1000, 100);  // replaced by the 1001 handler before it fires
    control->SetTimer(1000, 700);
    window.SetTimer(1011, 100);
    window.onMessage = [&](uint32_t message, uintptr_t id, intptr_t, bool& handled) -> intptr_t {
        if (message == ui::kMsgTimer && id == 1011) {
            window.KillTimer(1011);
        }
        handled = false;
        return 0;
    };
    loop.Advance(510);
    EXPECT_EQ(control->fired, (Strings{"1001@500", "1000@505", "1000@510"}));
    ASSERT_EQ(window.messages.size(), 1u);
    EXPECT_EQ(window.messages[0].message, ui::kMsgTimer);
    EXPECT_EQ(window.messages[0].wParam, 1011u);
    // A removed control's timers die with it.
    root->Remove(control);
    // Once the control is removed and the window timer is killed, nothing stays armed however far
    // the clock moves.
    loop.Advance(100);
    EXPECT_EQ(loop.ArmedTimerCount(), 0u);
}

// The handler doubles wParam for message 0xC12, so 21 gives 42 and 5 gives 10. handledOn shows the
// handler ran on the test thread, not the worker.
TEST(UiLoop, SendFromAWorkerWaitsForTheUiThread) {
    uitest::TempSkin skin;
    skin.Write("w.xml", uitest::WindowXml("10,10", "<VerticalLayout/>"));
    ui::DeterministicEventLoop loop;
    uitest::TestWindow window("w.xml");
    ASSERT_TRUE(window.Create(loop, skin.resources));
    std::thread::id handledOn;
    window.onMessage = [&](uint32_t message, uintptr_t wParam, intptr_t, bool& handled) -> intptr_t {
        handledOn = std::this_thread::get_id();
        handled = true;
        return message == 0xC12 ? static_cast<intptr_t>(wParam) * 2 : 0;
    };
    std::optional<intptr_t> answer;
    std::thread worker([&] {
        window.PostMessage(0xC00, 1, 0);
        answer = window.SendMessage(0xC12, 21, 0);
    });
    // The post comes first, then the send; the worker is still blocked while they wait.
    while (loop.QueuedCount() < 2) {
        loop.WaitForQueued();
        if (loop.QueuedCount() < 2) {
            std::this_thread::yield();
        }
    }
    EXPECT_FALSE(answer.has_value());
    loop.RunUntilIdle();
    worker.join();
    EXPECT_EQ(answer, 42);
    EXPECT_EQ(handledOn, std::this_thread::get_id());
    ASSERT_EQ(window.messages.size(), 2u);
    EXPECT_EQ(window.messages[0].message, 0xC00u);
    EXPECT_EQ(window.messages[1].message, 0xC12u);
    // From the UI thread itself a send runs at once.
    EXPECT_EQ(window.SendMessage(0xC12, 5, 0), 10);
}

TEST(UiLoop, AStopRequestOrShutdownReleasesAWaitingSend) {
    struct Case {
        const char* what;
        bool viaShutdown;
    };
    // answer starts at 7, so an empty optional afterwards shows that Send itself returned no
    // result.
    for (const Case c : {Case{"stop request", false}, Case{"loop shutdown", true}}) {
        SCOPED_TRACE(c.what);
        ui::DeterministicEventLoop loop;
        ui::StopSource stop;
        std::atomic<bool> ran{false};
        std::optional<intptr_t> answer = 7;
        std::thread worker([&] {
            answer = loop.Send(
                [&]() -> intptr_t {
                    ran = true;
                    return 1;
                },
                stop.get_token());
        });
        loop.WaitForQueued();  // the send is queued and nobody runs the loop: the worker waits
        if (c.viaShutdown) {
            loop.Shutdown();
        } else {
            stop.request_stop();
        }
        worker.join();
        EXPECT_FALSE(answer.has_value());
        loop.RunUntilIdle();  // a cancelled send never runs later
        EXPECT_FALSE(ran);
    }
}

// A stop that comes once the work has started does not hide its result: the work happened.
TEST(UiLoop, AStopAfterTheWorkStartedStillGivesItsResult) {
    ui::DeterministicEventLoop loop;
    ui::StopSource stop;
    std::optional<intptr_t> answer;
    std::thread worker([&] {
        answer = loop.Send(
            [&]() -> intptr_t {
                // The stop is requested from inside the work, after it started, so Send still
                // returns the work's 7.
                stop.request_stop();
                // Long enough for the sender to see the stop before the work ends.
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                return 7;
            },
            stop.get_token());
    });
    loop.WaitForQueued();
    loop.RunUntilIdle();
    worker.join();
    EXPECT_EQ(answer, 7);
}

// Names match without regard to case, and an empty name gives 0. Numbers follow registration order
// within the process. The raced name is expected to get second + 1, so nothing else may register
// between those calls.
TEST(UiLoop, RegisteredMessagesAreStablePerName) {
    const uint32_t first = ui::MessageRegistry::Register("ui_test_first_name");
    const uint32_t second = ui::MessageRegistry::Register("ui_test_second_name");
    EXPECT_GE(first, ui::kMsgRegisteredFirst);
    EXPECT_EQ(second, first + 1);  // registration order
    EXPECT_EQ(ui::MessageRegistry::Register("UI_TEST_FIRST_NAME"), first);
    EXPECT_EQ(ui::MessageRegistry::Register(""), 0u);
    EXPECT_EQ(ui::MessageRegistry::NameOf(second), "ui_test_second_name");
    // The same name from many threads at once still gives one number.
    std::vector<uint32_t> numbers(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < numbers.size(); ++i) {
        threads.emplace_back(
            [&numbers, i] { numbers[i] = ui::MessageRegistry::Register("ui_test_raced_name"); });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(std::count(numbers.begin(), numbers.end(), numbers[0]), 8);
    EXPECT_EQ(numbers[0], second + 1);
}

// The centred dialog's rectangle puts its centre at 300,200. The click is posted before ShowModal,
// so it runs only once the modal loop does. Close(7) then ends the run with that code and destroys
// the window.
TEST(UiWindow, ModalRunEndsWithTheCodeGivenToClose) {
    ui::ResourceManager resources;
    resources.SetSkinFolder(folders::DataFolder() + "skin/");
    ASSERT_TRUE(resources.LoadIndex());
    ui::DeterministicEventLoop loop;
    uitest::TestWindow owner("XML_SAMPLE");
    ASSERT_TRUE(owner.Create(loop, resources));
    owner.MoveWindow(100, 50);
    uitest::TestWindow dialog("XML_SAMPLE");
    ASSERT_TRUE(dialog.Create(loop, resources, &owner));
    dialog.ResizeClient(200, 100);
    dialog.CenterWindow();
    EXPECT_EQ(uitest::RectText(dialog.GetWindowRect()), "200,150,200,100");
    dialog.onNotify = [&](ui::Notification& n) {
        if (n.type == "click" && n.sender->GetName() == "ok_btn") {
            dialog.Close(7);
        }
    };
    // The click a user would make, queued before the dialog runs, and a timer tick on the way.
    loop.Post([&] { dialog.FindControl("ok_btn")->Click(); });
    dialog.SetTimer(5, 10);
    EXPECT_EQ(dialog.ShowModal(), 7);
    EXPECT_TRUE(dialog.IsDestroyed());
    EXPECT_FALSE(dialog.IsVisible());
    EXPECT_EQ(dialog.notes.front(), "windowinit:root");
    const bool sawDestroy = std::any_of(dialog.messages.begin(), dialog.messages.end(),
                                        [](const auto& m) { return m.message == ui::kMsgDestroy; });
    EXPECT_TRUE(sawDestroy);

    // A dialog nobody closes ends when the loop runs out of work.
    uitest::TestWindow stuck("XML_SAMPLE");
    ASSERT_TRUE(stuck.Create(loop, resources, &owner));
    // The stuck dialog is shown after the first one is gone, and its run returns -1 once the loop
    // has nothing left.
    EXPECT_EQ(stuck.ShowModal(), -1);
    // A close the handler refuses keeps the window.
    stuck.onMessage = [](uint32_t message, uintptr_t, intptr_t, bool& handled) -> intptr_t {
        handled = message == ui::kMsgClose;
        return 0;
    };
    stuck.Close(1);
    EXPECT_FALSE(stuck.IsDestroyed());
}

TEST(UiWindow, StateForTheRendererAndMessagesToADeadWindowDropped) {
    uitest::TempSkin skin;
    skin.Write("w.xml", uitest::WindowXml("10,10", "<VerticalLayout/>"));
    ui::DeterministicEventLoop loop;
    auto window = std::make_unique<uitest::TestWindow>("w.xml");
    ASSERT_TRUE(window->Create(loop, skin.resources));
    // Create calls the window's init once; the windowinit note waits for the first show. Its "-"
    // is the unnamed root's placeholder.
    EXPECT_EQ(window->initCalls, 1);
    window->ShowWindow();
    window->ShowWindow(false);
    window->ShowWindow();
    EXPECT_EQ(window->notes, (Strings{"windowinit:-"}));  // once, at the first show
    window->Minimize();
    EXPECT_TRUE(window->IsMinimized());
    window->Restore();
    window->SetTopMost(true);
    EXPECT_FALSE(window->IsMinimized());
    EXPECT_TRUE(window->IsTopMost());
    window->PostMessage(0xC15);
    window.reset();
    // RunUntilIdle returns how many items it ran, and the post to the destroyed window still
    // counts as one.
    EXPECT_EQ(loop.RunUntilIdle(), 1u);  // delivered to nobody
}

}  // namespace
