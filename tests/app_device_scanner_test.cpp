// The scan worker's passes over a bus of simulated devices: what a pass enumerates and opens while
// nothing changes, and that plugs, unplugs and a probe that fails at first are still seen.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "app/DeviceScanner.h"
#include "device/DeviceIdentity.h"
#include "sim/SimBus.h"
#include "sim/TestIdentities.h"

namespace {

// Counts what the scanner asks of the bus underneath; can hide the change mark and fail opens.
class CountingBus : public IHidBus {
  public:
    explicit CountingBus(std::shared_ptr<IHidBus> inner, bool hasMark = true)
        : inner_(std::move(inner)), hasMark_(hasMark) {}

    bool EnumeratePaths(std::vector<std::string>& paths) override {
        ++enumerations;
        return inner_->EnumeratePaths(paths);
    }
    std::shared_ptr<IHidChannel> Open(const std::string& path, const HidOpenFlags& flags) override {
        ++opens;
        if (failOpens > 0) {
            --failOpens;
            return nullptr;
        }
        return inner_->Open(path, flags);
    }
    std::optional<uint64_t> ChangeMark() override { return hasMark_ ? inner_->ChangeMark() : std::nullopt; }
    bool IsPresent(const std::string& path) override { return inner_->IsPresent(path); }

    std::atomic<int> enumerations{0};
    std::atomic<int> opens{0};
    std::atomic<int> failOpens{0};

  private:
    std::shared_ptr<IHidBus> inner_;
    bool hasMark_;
};

std::vector<DeviceIdentityRow> Rows() {
    auto rows = MakeDeviceIdentityWorkingCopy();
    sim::ApplyTestIdentities(rows);
    return rows;
}

struct Seen {
    int connected = 0;
    int disconnected = 0;
    app::DeviceScanner::Events Events() {
        return {[this](int) { ++connected; }, [this](int) { ++disconnected; }, nullptr};
    }
};

TEST(DeviceScanner, WhileNothingChangesAPassNeitherEnumeratesNorOpens) {
    auto sim = std::make_shared<sim::SimBus>();
    sim->Attach(DeviceKind::Mouse);
    auto bus = std::make_shared<CountingBus>(sim);
    app::DeviceScanner scanner(bus, Rows());
    Seen seen;
    const auto events = seen.Events();

    ASSERT_TRUE(scanner.Pass(events));
    const int mouseSlots = seen.connected;  // its command and notification interfaces
    ASSERT_GE(mouseSlots, 1);
    // The claim frees nothing and changes no node: one more look at most, then quiet.
    ASSERT_TRUE(scanner.Pass(events));
    const int enumerations = bus->enumerations;
    const int opens = bus->opens;
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(scanner.Pass(events));
    }
    EXPECT_EQ(bus->enumerations, enumerations);
    EXPECT_EQ(bus->opens, opens);
    EXPECT_EQ(seen.disconnected, 0);

    // Unplug and replug are still seen on the next pass.
    sim->Device(0)->Unplug();
    ASSERT_TRUE(scanner.Pass(events));
    EXPECT_EQ(seen.disconnected, mouseSlots);
    sim->Device(0)->Replug();
    ASSERT_TRUE(scanner.Pass(events));
    EXPECT_EQ(seen.connected, 2 * mouseSlots);

    // A device attached later too.
    sim->Attach(DeviceKind::Keyboard);
    ASSERT_TRUE(scanner.Pass(events));
    EXPECT_GT(seen.connected, 2 * mouseSlots);
}

TEST(DeviceScanner, ACandidateThatCouldNotBeProbedIsTriedAgainOnTheNextPass) {
    auto sim = std::make_shared<sim::SimBus>();
    sim->Attach(DeviceKind::Mouse);
    auto bus = std::make_shared<CountingBus>(sim);
    app::DeviceScanner scanner(bus, Rows());
    Seen seen;
    const auto events = seen.Events();

    // As when the node appears before its permissions are set.
    bus->failOpens = 1000;
    ASSERT_TRUE(scanner.Pass(events));
    ASSERT_TRUE(scanner.Pass(events));
    EXPECT_EQ(seen.connected, 0);
    bus->failOpens = 0;
    ASSERT_TRUE(scanner.Pass(events));
    EXPECT_GT(seen.connected, 0);
}

TEST(DeviceScanner, ABusThatCannotTellChangesIsEnumeratedEveryPass) {
    auto sim = std::make_shared<sim::SimBus>();
    sim->Attach(DeviceKind::Mouse);
    auto bus = std::make_shared<CountingBus>(sim, /*hasMark=*/false);
    app::DeviceScanner scanner(bus, Rows());
    Seen seen;
    const auto events = seen.Events();
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(scanner.Pass(events));
    }
    EXPECT_GT(seen.connected, 0);
    EXPECT_EQ(bus->enumerations, 5);
}

}  // namespace
