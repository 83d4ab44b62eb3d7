// The lighting thread of a device object on a simulated mouse, in real time: it announces a frame only
// when a light changed, no more often than the picture shows frames, and while nobody takes its frames
// (the window hidden, the entry not selected) it sleeps until the next look.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <optional>
#include <thread>

#include "devices_test_support.h"
#include "panels/DeviceOption.h"

namespace {

using namespace devicetest;
using Clock = std::chrono::steady_clock;
using Lights = std::array<uint32_t, 7>;

class LitDevice : public CHalvenorUSBDevice {
  public:
    using CHalvenorUSBDevice::CHalvenorUSBDevice;
    void Play(const lighting::LightSetting& setting, std::vector<lighting::CustomEffect> steps = {}) {
        auto lighting = std::make_unique<lighting::MouseLighting>();
        lighting->ApplyLightSettings(setting, steps, {});
        SetLighting(std::move(lighting));
        StartLightingThread();
    }
    // New settings for the running thread, as the device's own mode change brings them.
    void Change(const lighting::LightSetting& setting) {
        Lighting()->SetLightSetting(setting);
        WakeLightingThread();
    }
};

class LightingThreadTest : public DeviceTest {
  protected:
    void SetUp() override {
        DeviceTest::SetUp();
        bus_ = sim::MakeVirtualBus({DeviceKind::Mouse});
        device_ = std::make_unique<LitDevice>(bus_);
        device_->SetLightCount(7);
        DeviceIdentityRow row;
        row.kind = DeviceKind::Mouse;
        row.path = bus_->PathsOf(0)[4];
        ASSERT_TRUE(device_->OpenCommandChannel(row));
    }
    void TearDown() override {
        device_.reset();
        DeviceTest::TearDown();
    }

    // The serials the picture sees taking a frame every 5 ms for `span`, as the entry does while shown.
    std::vector<uint64_t> Watch(std::chrono::milliseconds span) {
        std::vector<uint64_t> seen;
        for (const auto end = Clock::now() + span; Clock::now() < end;) {
            const uint64_t serial = device_->GetFrameSerial();
            if (seen.empty() || seen.back() != serial) {
                seen.push_back(serial);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return seen;
    }
    // The lights as the thread last computed them, without taking a frame.
    Lights Computed() const {
        Lights lights{};
        for (size_t i = 0; i < lights.size(); ++i) {
            lights[i] = device_->GetLightValue(static_cast<int>(i));
        }
        return lights;
    }
    // Waits up to `limit` for the computed lights to move on from `from`; the lights it found.
    std::optional<Lights> NewFrameWithin(const Lights& from, std::chrono::milliseconds limit) {
        for (const auto end = Clock::now() + limit; Clock::now() < end;) {
            if (const Lights now = Computed(); now != from) {
                return now;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return std::nullopt;
    }

    std::shared_ptr<sim::SimBus> bus_;
    std::unique_ptr<LitDevice> device_;
};

constexpr lighting::LightSetting kWave{0, 4, 2, 0, 1, 0, 0, 0};  // a frame every 18 ticks, each different

TEST_F(LightingThreadTest, AFrameThatChangesNoLightIsNotAnnounced) {
    device_->Play({5, 4, 2, 0, 0, 0x20, 0x80, 0xFF});  // static: every frame alike
    ASSERT_TRUE(NewFrameWithin({}, std::chrono::seconds(5)));
    const auto seen = Watch(std::chrono::milliseconds(400));
    EXPECT_EQ(seen.size(), 1u) << "a frame of the same colours was announced";
    const lighting::LightValue shown = lighting::UnpackLightValue(device_->GetLightValue(0));
    EXPECT_EQ(shown.red, 0x20);
    EXPECT_EQ(shown.blue, 0xFF);
}

TEST_F(LightingThreadTest, FramesOfEveryPassComeAtThePicturesPaceAtMost) {
    // A custom list changes the lights at every 1 ms pass; the picture shows one frame every 34 ms.
    device_->Play({12, 4, 0, 0, 0, 0, 0, 0}, {{kWave, 100000, 0}});
    ASSERT_TRUE(NewFrameWithin({}, std::chrono::seconds(5)));
    const auto seen = Watch(std::chrono::seconds(1));
    EXPECT_GE(seen.size(), 5u) << "the custom step animates";
    // Besides the frame there at the start, 34 ms apart: 30 in a second at most.
    EXPECT_LE(seen.size() - 1, 1000u / panels::kPreviewIntervalMs + 1);
}

// While the picture takes its frames the thread computes several at a wake, ahead of time: the lights it
// last computed move on far less often than the frames the picture shows.
TEST_F(LightingThreadTest, AWatchedPictureGetsSeveralFramesAtEachWakeOfTheThread) {
    device_->Play(kWave);
    ASSERT_TRUE(NewFrameWithin({}, std::chrono::seconds(5)));
    int shown = 0;
    int wakes = 0;
    uint64_t serial = device_->GetFrameSerial();
    Lights computed = Computed();
    for (const auto end = Clock::now() + std::chrono::seconds(1); Clock::now() < end;) {
        if (const uint64_t now = device_->GetFrameSerial(); now != serial) {
            serial = now;
            ++shown;
        }
        if (const Lights now = Computed(); now != computed) {
            computed = now;
            ++wakes;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_GE(shown, 10);
    EXPECT_LE(wakes * 2, shown) << wakes << " wakes for " << shown << " frames";
}

TEST_F(LightingThreadTest, UntakenFramesLetTheThreadSleepUntilTheNextLook) {
    device_->Play(kWave);
    auto last = NewFrameWithin({}, std::chrono::seconds(5));
    ASSERT_TRUE(last);
    // 33 frames fall due in 1.2 s; none is taken, so at most the frame of the wake under way comes.
    int computed = 0;
    for (const auto end = Clock::now() + std::chrono::milliseconds(1200); Clock::now() < end;) {
        if (auto next = NewFrameWithin(*last, std::chrono::milliseconds(50))) {
            last = next;
            ++computed;
        }
    }
    EXPECT_LE(computed, 1);

    // A look brings the next frame at once, and frames follow at the picture's pace while it looks.
    device_->GetFrameSerial();
    EXPECT_TRUE(NewFrameWithin(*last, std::chrono::milliseconds(250)));
    EXPECT_GE(Watch(std::chrono::milliseconds(500)).size(), 6u);

    // New settings while nobody looks are computed at once all the same.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const Lights before = Computed();
    device_->Change({5, 4, 2, 0, 0, 0x20, 0x80, 0xFF});
    EXPECT_TRUE(NewFrameWithin(before, std::chrono::seconds(2)));
}

}  // namespace
