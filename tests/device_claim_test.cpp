/*
 * Tests IsClaimCandidate and ProbeAndClaim against a fake HID bus. A path's text must match a row
 * of the identity table whose slot is still free before it is probed. Claiming then opens the path
 * through the probe transport, compares the reported attributes and collection with the row, and
 * on success records the path and sets inUse in the matching slot. rows is the table matched
 * against and slots is the working copy that claims write into; both start from
 * MakeDeviceIdentityWorkingCopy.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/DeviceClaim.h"
#include "device/HidTransport.h"
#include "tests/FakeHidBus.h"

namespace {

// Two collections of one mouse, plus the command collection of a second mouse. The tests show
// col04 claiming slot 2 and col03 claiming slot 3.
constexpr const char* kMouseCommand = "/fake/hidraw2#vid_0c45&pid_7643&mi_01&col04";
constexpr const char* kMouseNotify = "/fake/hidraw2#vid_0c45&pid_7643&mi_01&col03";
constexpr const char* kSecondMouseCommand = "/fake/hidraw6#vid_0c45&pid_7643&mi_01&col04";
constexpr HidAttributes kMouse{0x0C45, 0x7643, 0x0100};

class DeviceClaimTest : public ::testing::Test {
  protected:
    DeviceClaimTest() {
        bus->Add(kMouseCommand, {kMouse, fakehid::VendorCollection()});
        bus->Add(kMouseNotify, {kMouse, fakehid::ConsumerCollection()});
    }

    // Returns the claimed slot index, or -1 when nothing was claimed.
    int Claim(const std::string& path) { return ProbeAndClaim(probe, path, rows, slots); }

    // Every channel the probe opened was opened read-only, shared, and has been let go.
    void ExpectProbesClosed() {
        EXPECT_FALSE(probe.IsOpen());
        for (const auto& channel : bus->Opened()) {
            const HidOpenFlags& flags = channel->Flags();
            EXPECT_TRUE(flags.read && !flags.write && flags.overlapped && !flags.exclusive);
            EXPECT_TRUE(channel->Aborted());
            // A count of two means neither the probe nor anything else still holds the channel.
            EXPECT_EQ(channel.use_count(), 2);  // the bus's list and this copy only
        }
    }

    std::shared_ptr<fakehid::FakeHidBus> bus = std::make_shared<fakehid::FakeHidBus>();
    CHidTransport probe{bus};
    std::vector<DeviceIdentityRow> rows = MakeDeviceIdentityWorkingCopy();
    std::vector<DeviceIdentityRow> slots = MakeDeviceIdentityWorkingCopy();
};

TEST_F(DeviceClaimTest, ClaimsTheMatchingSlotOfEachChannel) {
    EXPECT_TRUE(IsClaimCandidate(kMouseCommand, rows, slots));
    EXPECT_EQ(Claim(kMouseCommand), 2);
    EXPECT_EQ(Claim(kMouseNotify), 3);
    EXPECT_EQ(slots[2].inUse, 1);
    EXPECT_EQ(slots[2].path, kMouseCommand);
    EXPECT_EQ(slots[3].inUse, 1);
    EXPECT_EQ(slots[3].path, kMouseNotify);
    // One open per claimed path, with nothing opened twice.
    EXPECT_EQ(bus->Opened().size(), 2u);
    ExpectProbesClosed();

    // Already claimed: no longer a candidate and not probed again.
    EXPECT_FALSE(IsClaimCandidate(kMouseCommand, rows, slots));
    // Refused by the candidate check alone: the open count below stays at two.
    EXPECT_EQ(Claim(kMouseCommand), -1);
    EXPECT_EQ(bus->Opened().size(), 2u);
}

TEST_F(DeviceClaimTest, WhenEveryMatchingSlotIsInUseASecondDeviceIsNotClaimed) {
    bus->Add(kSecondMouseCommand, {kMouse, fakehid::VendorCollection()});
    ASSERT_EQ(Claim(kMouseCommand), 2);
    // A snapshot, so the refused claim can be shown to leave every slot untouched.
    const std::vector<DeviceIdentityRow> before = slots;
    EXPECT_FALSE(IsClaimCandidate(kSecondMouseCommand, rows, slots));
    EXPECT_EQ(Claim(kSecondMouseCommand), -1);
    EXPECT_EQ(slots, before);
    ExpectProbesClosed();
}

TEST_F(DeviceClaimTest, DevicesThatDoNotMatchWhatTheyClaimAreRefused) {
    struct Case {
        const char* name;
        HidAttributes attributes;
        HidCollectionDescription description;
    };
    // In each case the path text still qualifies as a candidate, so the refusal can only come from
    // comparing what the opened device reports.
    HidCollectionDescription wrongUsage = fakehid::VendorCollection();
    wrongUsage.usage = 0x0093;
    const Case cases[] = {
        {"usage page of the notification channel on the command collection", kMouse,
         fakehid::ConsumerCollection()},
        {"usage differs", kMouse, wrongUsage},
        {"attributes name another product than the path",
         {0x0C45, 0x7644, 0x0100},
         fakehid::VendorCollection()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The entry is removed and added again to replace the device behind the same path.
        bus->Remove(kMouseCommand);
        bus->Add(kMouseCommand, {c.attributes, c.description});
        ASSERT_TRUE(IsClaimCandidate(kMouseCommand, rows, slots));
        EXPECT_EQ(Claim(kMouseCommand), -1);
        EXPECT_EQ(slots, MakeDeviceIdentityWorkingCopy());
        ExpectProbesClosed();
    }
}

TEST_F(DeviceClaimTest, PathsThatAreNoCandidatesAreNeverOpened) {
    // Each of these paths fails on its text alone, through a wrong mi, a missing col, another vid
    // and pid, or no markers at all, so none is ever opened.
    const char* paths[] = {
        "/fake/hidraw3#vid_0c45&pid_7643&mi_00&col04",  // wrong interface
        "/fake/hidraw3#vid_0c45&pid_7643&mi_01",        // no collection
        "/fake/hidraw3#vid_046d&pid_c077",              // another product
        "/fake/hidraw3",
    };
    for (const char* path : paths) {
        bus->Add(path, {kMouse, fakehid::VendorCollection()});
        EXPECT_FALSE(IsClaimCandidate(path, rows, slots)) << path;
        EXPECT_EQ(Claim(path), -1) << path;
    }
    EXPECT_TRUE(bus->Opened().empty());

    // A slot that still carries a path is not free even with its flag clear.
    slots[2].path = kMouseCommand;
    EXPECT_FALSE(IsClaimCandidate(kMouseCommand, rows, slots));
}

TEST_F(DeviceClaimTest, AProbeThatCannotBeOpenedClaimsNothing) {
    // This path was never added to the bus, so the probe's open fails and nothing is claimed.
    const std::string gone = "/fake/hidraw9#vid_0c45&pid_7643&mi_01&col04";
    ASSERT_TRUE(IsClaimCandidate(gone, rows, slots));
    EXPECT_EQ(Claim(gone), -1);
    EXPECT_EQ(slots, MakeDeviceIdentityWorkingCopy());

    // A probe left open by its owner is closed as well.
    ASSERT_TRUE(probe.Open(kMouseNotify, true, true, true, false));
    EXPECT_EQ(Claim("/fake/hidraw3"), -1);
    EXPECT_FALSE(probe.IsOpen());
}

TEST_F(DeviceClaimTest, IdenticalRowsAreFilledInTableOrder) {
    // Test identities on the keyboard and mouse pad rows, which share every other value.
    for (auto* table : {&rows, &slots}) {
        // Rows 0, 1, 4 and 5 are given the same vendor and product in both tables. The first path
        // therefore takes slot 0, and the second, matched in table order with slot 0 taken, lands
        // in slot 4.
        for (const size_t i : {0u, 1u, 4u, 5u}) {
            (*table)[i].vendorId = 0x1234;
            (*table)[i].productId = 0x0002;
        }
    }
    const HidAttributes test{0x1234, 0x0002, 0x0100};
    const std::string first = "/fake/hidraw7#vid_1234&pid_0002&mi_01&col04";
    const std::string second = "/fake/hidraw8#vid_1234&pid_0002&mi_01&col04";
    bus->Add(first, {test, fakehid::VendorCollection()});
    bus->Add(second, {test, fakehid::VendorCollection()});
    EXPECT_EQ(Claim(first), 0);
    EXPECT_EQ(Claim(second), 4);
    ExpectProbesClosed();

    // Against the shipped table the test identity is unknown.
    EXPECT_FALSE(IsClaimCandidate(first, DeviceIdentityTable(), MakeDeviceIdentityWorkingCopy()));
}

}  // namespace
