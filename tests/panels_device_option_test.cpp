/*
 * Tests the device entry control, `CDeviceOptionUI`, against a fake device target, a deterministic
 * event loop and a render observer that counts invalidations of a preview control. The entry finds
 * its named option and label children, switches their images by device kind, variant and synchro
 * state, and switches a bound tab page when it is selected. Its timers call the device's hooks in
 * delay order. Its preview redraws follow frame serials that the device bumps, possibly from
 * another thread, at most once per `kPreviewIntervalMs`. Only one wake is queued however many
 * frames arrive, and the entry parks while it cannot be seen or is unselected.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "panels/CustomControls.h"
#include "panels/DeviceOption.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui_test_support.h"

namespace {

using Strings = std::vector<std::string>;

// Each device callback appends a word to `calls`, and the getters return fields the tests set. The
// destructor detaches the device from its entry, which clears `entry` again through
// SetSelectorEntry.
class FakeDevice : public panels::IDeviceEntryTarget {
  public:
    ~FakeDevice() {
        if (entry != nullptr) {
            entry->AttachDevice(nullptr);
        }
    }
    void SetSelectorEntry(CDeviceOptionUI* e) override { entry = e; }
    void OnConnected() override { calls.push_back("connected"); }
    void ReloadFromDevice() override { calls.push_back("reload"); }
    void RefreshStatus() override { calls.push_back("status"); }
    void FirstHook() override { calls.push_back("hook1"); }
    void SecondHook() override { calls.push_back("hook2"); }
    bool IsCommandChannelOpen() const override { return channelOpen; }
    int GetPowerParameter() const override { return power; }
    bool IsDisplayEnabled() const override { return display; }
    // Each look takes the next frame computed ahead, when there is one.
    uint64_t GetFrameSerial() const override {
        if (ahead > 0) {
            --ahead;
            ++serial;
        }
        return serial.load();
    }
    bool HasFramesAhead() const override { return ahead > 0; }

    // A frame of the lighting thread.
    void Frame() {
        ++serial;
        if (entry != nullptr) {
            entry->FrameComputed();
        }
    }
    Strings Take() { return std::exchange(calls, {}); }

    CDeviceOptionUI* entry = nullptr;
    Strings calls;
    bool channelOpen = true;
    int power = 0;
    bool display = true;
    // Atomic because Frame runs on another thread in one test while the entry reads the serial.
    // Mutable because the const getter advances it.
    mutable std::atomic<uint64_t> serial{0};
    mutable int ahead = 0;
};

// Counts invalidations of the watched control only, so redraws elsewhere in the window are
// ignored.
class Redraws : public ui::IRenderObserver {
  public:
    void ControlInvalidated(ui::Control* c) override {
        if (c == watched) {
            ++count;
        }
    }
    int Take() { return std::exchange(count, 0); }
    ui::Control* watched = nullptr;
    int count = 0;
};

// `entry` holds the named children the control looks up, while `bare` has none, which lets the
// tests check the defaults.
const char* kEntryXml = R"(
<VerticalLayout>
  <TabLayout name="pages"><Control name="page0"/><Control name="page1"/><Control name="page2"/></TabLayout>
  <Control name="preview"/>
  <DeviceOption name="entry" height="40">
    <Option name="synchro_device_select" visible="false"/>
    <Option name="device_select" group="devices"/>
    <Label name="device_select_name"/>
  </DeviceOption>
  <DeviceOption name="bare" height="40"/>
</VerticalLayout>)";

class DeviceEntry : public ::testing::Test {
  protected:
    void SetUp() override {
        skin.Write("main.xml", uitest::WindowXml("400,300", kEntryXml));
        // Element names are resolved by CreateCustomControl at creation, so DeviceOption is made
        // without any suite-level registration.
        window.onCreate = [](std::string_view name) { return panels::CreateCustomControl(name); };
        // The observer is a fixture member destroyed before the window, so TearDown detaches it
        // first.
        window.GetPaintManager().SetRenderObserver(&redraws);
        ASSERT_TRUE(window.Create(loop, skin.resources)) << window.GetError();
        // The window must be shown for the preview to draw at all, as the "window hidden" case
        // checks.
        window.ShowWindow(true);
        entry = dynamic_cast<CDeviceOptionUI*>(window.FindControl("entry"));
        ASSERT_NE(entry, nullptr);
        select = dynamic_cast<ui::Option*>(window.FindControl("device_select"));
        synchro = dynamic_cast<ui::Option*>(window.FindControl("synchro_device_select"));
        redraws.watched = window.FindControl("preview");
    }
    void TearDown() override { window.GetPaintManager().SetRenderObserver(nullptr); }
    // Attached, selected, showing its preview, connected.
    void Connect() {
        entry->AttachDevice(&device);
        entry->SetPreviewControl(redraws.watched);
        entry->SelectEntry(true);
        entry->StartRefresh();
        loop.Advance(600);
        device.Take();
        redraws.Take();
    }
    // Asks the paint manager whether a timer with this id is armed for the entry.
    bool Armed(uintptr_t id) { return window.GetPaintManager().HasTimer(entry, id); }
    // Frames every 2 ms, as a busy lighting thread computes them.
    ui::IEventLoop::TimerId StartFrames() {
        return loop.StartTimer(2, [this] { device.Frame(); });
    }

    uitest::TempSkin skin;
    ui::DeterministicEventLoop loop;
    uitest::TestWindow window{"main.xml"};
    Redraws redraws;
    FakeDevice device;
    CDeviceOptionUI* entry = nullptr;
    ui::Option* select = nullptr;
    ui::Option* synchro = nullptr;
};

TEST_F(DeviceEntry, IconSetsByKindAndVariant) {
    struct Case {
        int kind, variant;
        const char* prefix;  // the set in force afterwards
    };
    // Kind 1 maps to kb, 2 to ms, 5 to hub, and 4 and 7 to hd. Kind 3 is hard_mp for variant 0 and
    // soft_mp otherwise. Any other kind gives unknow.
    const Case cases[] = {{1, 5, "kb"}, {2, 0, "ms"}, {3, 0, "hard_mp"}, {3, 1, "soft_mp"}, {3, 2, "soft_mp"},
                          {4, 0, "hd"}, {7, 3, "hd"}, {5, 0, "hub"},     {6, 0, "unknow"},  {0, 0, "unknow"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + "/" + std::to_string(c.variant));
        entry->SetDeviceIcon(c.kind, c.variant);
        const std::string base = std::string("common/device_ico/") + c.prefix;
        EXPECT_EQ(entry->GetIconKind(), c.kind);
        EXPECT_EQ(entry->GetIconVariant(), c.variant);
        EXPECT_EQ(entry->GetNormalImage(), base + "_device_normal.png");
        EXPECT_EQ(entry->GetSelectedImage(), base + "_device_selected.png");
        EXPECT_EQ(entry->GetSynchroNormalImage(), base + "_device_synchro_normal.png");
        EXPECT_EQ(entry->GetSynchroSelectedImage(), base + "_device_synchro_selected.png");
        EXPECT_EQ(select->GetImage("normalimage"), base + "_device_normal.png");
        // The disabled image reuses the normal image.
        EXPECT_EQ(select->GetImage("disabledimage"), base + "_device_normal.png");
        EXPECT_EQ(select->GetImage("selectedimage"), base + "_device_selected.png");
        EXPECT_EQ(select->GetToolTip(), std::string(c.prefix) + "_device_name_text");
    }
    auto* bare = dynamic_cast<CDeviceOptionUI*>(window.FindControl("bare"));
    EXPECT_EQ(bare->GetNormalImage(), "common/device_ico/unknow_device_normal.png");
}

TEST_F(DeviceEntry, SynchroSwitchesTheImagesAndNotifies) {
    entry->SetDeviceIcon(2, 0);
    window.notes.clear();
    entry->ShowSynchroOption(true);
    EXPECT_TRUE(synchro->IsVisible());
    EXPECT_EQ(select->GetImage("normalimage"), "common/device_ico/ms_device_normal.png");
    entry->SetSynchro(true);
    EXPECT_TRUE(entry->IsSynchro());
    EXPECT_EQ(select->GetImage("normalimage"), "common/device_ico/ms_device_synchro_normal.png");
    EXPECT_EQ(select->GetImage("selectedimage"), "common/device_ico/ms_device_synchro_selected.png");
    // Hiding the option does not uncheck it, so the synchro image set stays in force.
    entry->ShowSynchroOption(false);  // still checked: keeps the synchro set
    EXPECT_FALSE(synchro->IsVisible());
    EXPECT_EQ(select->GetImage("normalimage"), "common/device_ico/ms_device_synchro_normal.png");
    entry->SetSynchro(false);
    EXPECT_EQ(select->GetImage("selectedimage"), "common/device_ico/ms_device_selected.png");
    // Only the two SetSynchro calls raise notes; showing and hiding the option raises none.
    EXPECT_EQ(window.notes,
              (Strings{"selectchanged:synchro_device_select", "selectchanged:synchro_device_select"}));
}

TEST_F(DeviceEntry, PagesNamesGroupsAndLinkedState) {
    entry->BindDevicePage("pages", 2);
    EXPECT_EQ(entry->GetBoundPageName(), "pages");
    EXPECT_EQ(entry->GetBoundPageIndex(), 2);
    window.notes.clear();
    entry->SelectEntry(true);
    EXPECT_TRUE(entry->IsEntrySelected());
    EXPECT_EQ(dynamic_cast<ui::TabLayout*>(window.FindControl("pages"))->GetCurSel(), 2);
    EXPECT_EQ(window.notes, Strings{"selectchanged:device_select"});

    entry->SetPowerPage("power", 3);
    // An empty name and a negative index keep the stored values. The call with "other" and 0
    // replaces both.
    entry->SetPowerPage("", -1);  // neither given: both kept
    EXPECT_EQ(entry->GetPowerPageName(), "power");
    EXPECT_EQ(entry->GetPowerPageIndex(), 3);
    entry->SetPowerPage("other", 0);
    EXPECT_EQ(entry->GetPowerPageIndex(), 0);

    entry->SetEntryGroup("g2");
    EXPECT_EQ(select->GetGroup(), "g2");
    entry->SetEntryName("Mouse");
    EXPECT_EQ(window.FindControl("device_select_name")->GetText(), "Mouse");

    auto* bare = dynamic_cast<CDeviceOptionUI*>(window.FindControl("bare"));
    EXPECT_EQ(bare->GetBoundPageIndex(), -1);
    EXPECT_EQ(bare->GetBoundPageName(), "");
    EXPECT_FALSE(bare->IsEntrySelected());

    // Linked follows visibility: unlinking hides the entry, and showing it makes it linked again.
    EXPECT_TRUE(entry->IsLinked());
    entry->SetLinked(false);
    EXPECT_FALSE(entry->IsVisible());
    entry->SetVisible(true);
    EXPECT_TRUE(entry->IsLinked());

    window.notes.clear();
    EXPECT_TRUE(entry->Activate());
    EXPECT_EQ(window.notes, Strings{"selectchanged:entry"});
}

// Nothing starts without a device. With a device attached, connected fires once at 500 ms. While
// the power parameter is non-zero, status then polls twice in the next 10 s. Requested timers fire
// in delay order rather than request order.
TEST_F(DeviceEntry, TimersDriveTheDeviceInOrder) {
    entry->StartRefresh();  // nothing attached: nothing starts
    EXPECT_FALSE(Armed(panels::kTimerConnected));

    device.power = 1;
    entry->AttachDevice(&device);
    EXPECT_EQ(device.entry, entry);
    entry->StartRefresh();
    loop.Advance(499);
    EXPECT_TRUE(device.Take().empty());
    loop.Advance(1);
    EXPECT_EQ(device.Take(), Strings{"connected"});
    loop.Advance(10000);
    EXPECT_EQ(device.Take(), (Strings{"status", "status"}));
    EXPECT_FALSE(Armed(panels::kTimerConnected));  // one-shot

    entry->RequestTimer(panels::kTimerReload, 500);
    entry->RequestTimer(panels::kTimerFirstHook, 10);
    entry->RequestTimer(panels::kTimerSecondHook, 20);
    loop.Advance(600);
    EXPECT_EQ(device.Take(), (Strings{"hook1", "hook2", "reload"}));

    // With the channel closed, the status poll runs one more time and then disarms itself.
    device.channelOpen = false;  // the status poll ends with the channel
    loop.Advance(10000);
    EXPECT_EQ(device.Take(), Strings{"status"});
    EXPECT_FALSE(Armed(panels::kTimerStatus));

    device.channelOpen = true;
    device.power = 0;  // no power parameter: no status poll
    entry->StartRefresh();
    loop.Advance(20000);
    EXPECT_EQ(device.Take(), Strings{"connected"});

    entry->AttachDevice(nullptr);
    EXPECT_EQ(device.entry, nullptr);
    // Once the device is detached, a requested timer fires without calling any device hook.
    entry->RequestTimer(panels::kTimerReload, 5);
    loop.Advance(100);
    EXPECT_TRUE(device.Take().empty());
}

TEST_F(DeviceEntry, NotificationThreadAsksForTheReloadTimer) {
    entry->AttachDevice(&device);
    // The request is made off the UI thread but still fires on the loop after 500 ms.
    std::thread([&] { entry->RequestTimer(panels::kTimerReload, 500); }).join();
    loop.Advance(499);
    EXPECT_TRUE(device.Take().empty());
    loop.Advance(1);
    EXPECT_EQ(device.Take(), Strings{"reload"});
}

TEST_F(DeviceEntry, PreviewFollowsNewFramesAtMostThirtyTimesASecond) {
    Connect();
    const auto frames = StartFrames();
    loop.Advance(1000);
    const int drawn = redraws.Take();
    EXPECT_LE(drawn, 30);
    // At 500 frames a second, redraws are held to about 30 a second: 28 to 30 within one second.
    EXPECT_GE(drawn, 28);

    loop.StopTimer(frames);  // lighting at rest: no redraw and nothing armed
    // Waits out any draw still pending from the last frames, so the following count sees only what
    // happens at rest.
    loop.Advance(100);
    redraws.Take();
    loop.Advance(2000);
    EXPECT_EQ(redraws.Take(), 0);
    EXPECT_FALSE(Armed(panels::kTimerPreview));
    EXPECT_EQ(loop.ArmedTimerCount(), 0u);

    device.Frame();  // one new frame: drawn once, soon
    loop.Advance(50);
    EXPECT_EQ(redraws.Take(), 1);
}

// A frame the picture may show already is drawn at its wake, with no timer and no second wake; one that
// comes sooner waits for the interval.
TEST_F(DeviceEntry, AFrameThatMayBeShownIsDrawnAtItsWake) {
    Connect();
    device.Frame();
    loop.RunUntilIdle();
    EXPECT_EQ(redraws.Take(), 1);
    EXPECT_FALSE(Armed(panels::kTimerPreview));

    // This frame arrives 10 ms before an interval has passed since the last draw, so a preview
    // timer holds it back until the interval is up.
    loop.Advance(panels::kPreviewIntervalMs - 10);
    device.Frame();
    loop.RunUntilIdle();
    EXPECT_EQ(redraws.Take(), 0);
    EXPECT_TRUE(Armed(panels::kTimerPreview));
    loop.Advance(10);
    EXPECT_EQ(redraws.Take(), 1);

    // Over an interval has passed, so this frame is drawn at its wake.
    loop.Advance(panels::kPreviewIntervalMs + 2);
    device.Frame();
    loop.RunUntilIdle();
    EXPECT_EQ(redraws.Take(), 1);
    EXPECT_FALSE(Armed(panels::kTimerPreview));
}

// Frames the thread computed ahead come with a single wake: the entry takes them from its own timer, one
// an interval, and arms nothing once none is left.
TEST_F(DeviceEntry, FramesComputedAheadAreTakenOneAnIntervalWithoutWakesOfTheirOwn) {
    Connect();
    // Three frames wait ahead. The first is drawn at the wake, and the preview timer then takes
    // one more each interval.
    device.ahead = 3;
    device.Frame();
    loop.RunUntilIdle();
    EXPECT_EQ(redraws.Take(), 1);
    for (int taken = 1; taken < 3; ++taken) {
        EXPECT_TRUE(Armed(panels::kTimerPreview)) << taken;
        loop.Advance(panels::kPreviewIntervalMs - 1);
        EXPECT_EQ(redraws.Take(), 0) << taken;
        loop.Advance(1);
        EXPECT_EQ(redraws.Take(), 1) << taken;
    }
    EXPECT_FALSE(Armed(panels::kTimerPreview));
    loop.Advance(1000);
    EXPECT_EQ(redraws.Take(), 0);
}

TEST_F(DeviceEntry, PreviewNeverDrawsOffScreenOrUnselectedAndCatchesUp) {
    Connect();
    struct Case {
        const char* what;
        std::function<void(bool)> set;  // true: the condition for drawing holds
    };
    const std::vector<Case> cases = {
        {"window hidden", [&](bool on) { window.ShowWindow(on); }},
        {"window minimised", [&](bool on) { on ? window.Restore() : window.Minimize(); }},
        {"entry unselected", [&](bool on) { entry->SelectEntry(on); }},
        {"display flag off",
         [&](bool on) {
             device.display = on;
             entry->PreviewConditionsChanged();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each condition in turn is made false, and frames run for a second with no redraw.
        c.set(false);
        const auto frames = StartFrames();
        loop.Advance(1000);
        EXPECT_EQ(redraws.Take(), 0);
        // Parked: the frames wake nothing.
        loop.StopTimer(frames);
        EXPECT_FALSE(Armed(panels::kTimerPreview));
        device.Frame();
        // While the entry is parked, a new frame queues no wake.
        EXPECT_EQ(loop.QueuedCount(), 0u);
        c.set(true);
        // Restoring the condition draws the waiting frame within 5 ms, and nothing follows it.
        loop.Advance(5);
        EXPECT_EQ(redraws.Take(), 1);
        loop.Advance(1000);
        EXPECT_EQ(redraws.Take(), 0);
    }
}

TEST_F(DeviceEntry, AnEntryJoiningAWindowOutOfSightStartsOffScreen) {
    window.Minimize();
    // An entry added while the window is minimised starts off screen. Restoring updates both the
    // new entry and the old one.
    auto* added = static_cast<CDeviceOptionUI*>(entry->GetParent()->Add(std::make_unique<CDeviceOptionUI>()));
    EXPECT_FALSE(added->IsOnScreen());
    EXPECT_FALSE(entry->IsOnScreen());
    window.Restore();
    EXPECT_TRUE(added->IsOnScreen());
    EXPECT_TRUE(entry->IsOnScreen());
}

TEST_F(DeviceEntry, FramesFromAnotherThreadPostOneWake) {
    Connect();
    std::thread([&] {
        for (int i = 0; i < 1000; ++i) {
            device.Frame();
        }
    }).join();
    // A thousand frames from another thread leave a single queued wake, which leads to one redraw.
    EXPECT_EQ(loop.QueuedCount(), 1u);
    loop.Advance(40);
    EXPECT_EQ(redraws.Take(), 1);
}

TEST_F(DeviceEntry, AWakeArrivingAfterTheEntryIsGoneDoesNothing) {
    Connect();
    device.Frame();
    ASSERT_EQ(loop.QueuedCount(), 1u);
    auto* parent = entry->GetParent();
    // Removing the entry detaches the device, so the wake that was already queued draws nothing.
    parent->Remove(entry);
    EXPECT_EQ(device.entry, nullptr);
    loop.Advance(100);
    EXPECT_EQ(redraws.Take(), 0);
}

}  // namespace
