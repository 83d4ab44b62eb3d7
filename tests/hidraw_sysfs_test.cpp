/*
 * Tests the hidraw bus against a fake sysfs tree that FakeSysfs builds under a temporary root. It
 * covers enumeration, reading one node, splitting an interface path, root normalising, open errors
 * and the change mark. An interface path has the form <dev>/hidrawN#vid_XXXX&pid_YYYY, with &mi_NN
 * added when the USB device has more than one interface and &colNN added when the node has more
 * than one collection. Most tests share the fixture's tree, which mixes good nodes with broken
 * entries. The permission test forks and drops to an unprivileged user, because root can open any
 * node.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "platform/linux/HidrawBus.h"
#include "tests/hidraw_fake_sysfs.h"
#include "tools/ctl/Ctl.h"
#include "tools/ctl/CtlDevices.h"

namespace {

using hidrawtest::Collection;
using hidrawtest::FakeSysfs;
using hidrawtest::UsbDevice;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Traced through the read test: kMouse's 0x0105 comes back as the release and its last value, 2,
// as the interface count.
const UsbDevice kMouse{"1-1", 0x0c45, 0x7643, 0x0105, 2};
const UsbDevice kSingle{"1-2", 0x1234, 0xabcd, 0x0001, 1};
const UsbDevice kTwoCollections{"1-3", 0x1234, 0x0002, 0x0200, 1};

// A tree with what a desktop has: a supported mouse on two interfaces, other USB devices with one or two
// collections, a Bluetooth device, and entries that are broken in the ways sysfs readers trip over.
class HidrawSysfsTest : public ::testing::Test {
  protected:
    HidrawSysfsTest() : tree_(hidrawtest::TempRoot("sysfs")) {
        // Interface 0 has a single collection, so hidraw0 gets &mi_00 and no &col. Interface 1 has
        // four collections, so it yields col01 to col04.
        tree_.AddUsbNode(0, kMouse, 0, hidrawtest::BootMouse());
        tree_.AddUsbNode(1, kMouse, 1, hidrawtest::MouseInterface1());
        // This node has no USB parent, so it is absent from Expected and ReadHidrawNode refuses
        // hidraw2.
        tree_.AddHidDevice(2, "virtual/misc/uhid", 5, 0x046d, 0xb33d, hidrawtest::BootMouse());  // Bluetooth
        // One interface and one collection: the path carries neither &mi_ nor &col.
        tree_.AddUsbNode(3, kSingle, 0, Collection(0xFF00, 0x01, 0, 8, 8));
        // Number 12 is used so that ordering is tested: Expected lists hidraw12 after hidraw3, by
        // number and not by text.
        tree_.AddUsbNode(
            12, kTwoCollections, 0,
            hidrawtest::Join({Collection(0x000C, 0x01, 1, 2, 0), Collection(0xFF00, 0x01, 2, 8, 8)}));
        // Broken entries, each of which must cost only itself.
        const UsbDevice badVendor{"1-4", 0x1111, 0x2222, 0x0100, 1};
        tree_.AddUsbNode(5, badVendor, 0, hidrawtest::BootMouse());
        // A non-hex vendor id must drop this one node and not the whole scan.
        FakeSysfs::Write(tree_.UsbDir(badVendor) / "idVendor", "zz\n");
        const UsbDevice badDescriptor{"1-5", 0x1111, 0x3333, 0x0100, 1};
        // The descriptor opens a collection and never ends it.
        tree_.AddUsbNode(6, badDescriptor, 0, {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01});  // never closed
        tree_.Link(7, "../../devices/fake/usb1/1-9/1-9:1.0/0003:0001:0001.0008/hidraw/hidraw7");  // dangling
        // This node has the supported mouse's vendor and product but no USB parent, and it is
        // still skipped.
        tree_.AddHidDevice(8, "virtual/misc", 3, 0x0c45, 0x7643, hidrawtest::BootMouse());  // no USB parent
        const UsbDevice noUevent{"1-6", 0x1111, 0x4444, 0x0100, 1};
        const auto hid = tree_.AddUsbNode(9, noUevent, 0, hidrawtest::BootMouse());
        // Without uevent the node's HID identity cannot be read.
        std::filesystem::remove(hid / "uevent");
        // A class entry whose name is not hidrawN.
        FakeSysfs::Write(tree_.Root() / "sys/class/hidraw/not-a-node", "");
    }

    std::string Dev() const { return (tree_.Root() / "dev").string(); }
    std::vector<std::string> Expected() const {
        // One path per collection and in node-number order. Nodes 2 and 5 to 9 and the stray class
        // entry are left out.
        return {Dev() + "/hidraw0#vid_0c45&pid_7643&mi_00",
                Dev() + "/hidraw1#vid_0c45&pid_7643&mi_01&col01",
                Dev() + "/hidraw1#vid_0c45&pid_7643&mi_01&col02",
                Dev() + "/hidraw1#vid_0c45&pid_7643&mi_01&col03",
                Dev() + "/hidraw1#vid_0c45&pid_7643&mi_01&col04",
                Dev() + "/hidraw3#vid_1234&pid_abcd",
                Dev() + "/hidraw12#vid_1234&pid_0002&col01",
                Dev() + "/hidraw12#vid_1234&pid_0002&col02"};
    }

    FakeSysfs tree_;
};

TEST_F(HidrawSysfsTest, EnumeratesOnePathPerCollectionAndSkipsWhatIsNotAUsbHidNode) {
    platform::HidrawBus bus(platform::HidrawRootAt(tree_.Root().string()));
    std::vector<std::string> paths;
    // True with the good paths, even though the tree holds broken entries.
    ASSERT_TRUE(bus.EnumeratePaths(paths));
    EXPECT_THAT(paths, ElementsAreArray(Expected()));

    // The factory reads the root when it is called.
    ASSERT_EQ(::setenv("MOUSESORVEK_HID_ROOT", (tree_.Root().string() + "/").c_str(), 1), 0);
    auto system = platform::MakeSystemHidBus();
    ::unsetenv("MOUSESORVEK_HID_ROOT");
    ASSERT_TRUE(system->EnumeratePaths(paths));
    EXPECT_THAT(paths, ElementsAreArray(Expected()));
}

TEST_F(HidrawSysfsTest, ReadsTheUsbAttributesAndTheDescriptorFromSysfs) {
    platform::HidrawNode node;
    std::string error;
    ASSERT_TRUE(
        platform::ReadHidrawNode(platform::HidrawRootAt(tree_.Root().string()), "hidraw1", node, error))
        << error;
    EXPECT_EQ(node.number, 1u);
    EXPECT_EQ(node.vendorId, 0x0c45);
    EXPECT_EQ(node.productId, 0x7643);
    EXPECT_EQ(node.release, 0x0105);
    EXPECT_EQ(node.interfaceNumber, 1);
    // An interface count of 2 implies the mi_01 suffix seen in Expected.
    EXPECT_EQ(node.interfaceCount, 2u);  // written " 2\n", as the kernel does
    ASSERT_EQ(node.collections.size(), 4u);
    // The fourth collection of interface 1 uses a vendor page and report ids.
    EXPECT_EQ(node.collections[3].usagePage, 0xFF1C);
    EXPECT_EQ(node.collections[3].usage, 0x92);
    EXPECT_TRUE(node.collections[3].usesReportIds);

    // Each broken fixture entry, plus hidraw99 which does not exist at all, must fail with a
    // non-empty reason.
    for (const char* broken :
         {"hidraw2", "hidraw5", "hidraw6", "hidraw7", "hidraw8", "hidraw9", "hidraw99"}) {
        EXPECT_FALSE(
            platform::ReadHidrawNode(platform::HidrawRootAt(tree_.Root().string()), broken, node, error))
            << broken;
        EXPECT_FALSE(error.empty()) << broken;
    }
}

TEST(HidrawSysfs, MissingClassFolderMeansNoDevicesNotFailure) {
    const auto root = hidrawtest::TempRoot("empty");
    std::filesystem::create_directories(root);
    platform::HidrawBus bus(platform::HidrawRootAt(root.string()));
    // "stale" is seeded to show that EnumeratePaths replaces the output and does not append to it.
    std::vector<std::string> paths{"stale"};
    EXPECT_TRUE(bus.EnumeratePaths(paths));
    EXPECT_TRUE(paths.empty());
    std::filesystem::remove_all(root);
}

TEST(HidrawSysfs, InterfacePathsSplitIntoNodeAndCollection) {
    const auto root = platform::HidrawRootAt("/r");
    struct Case {
        std::string path;
        bool ok;
        std::string node;
        unsigned collection;
    };
    // The node part is everything before '#'. The colNN digits are hex and may be any case, so
    // COL0A gives 10, and no col gives 0. A path must be exactly <root>/dev/hidraw<digits>, so a
    // missing number, letters, "..", subfolders, another root and the empty string are all
    // refused.
    const Case cases[] = {
        {"/r/dev/hidraw3#vid_0c45&pid_7643&mi_01&col04", true, "/r/dev/hidraw3", 4},
        {"/r/dev/hidraw3#VID_0C45&PID_7643&MI_01&COL0A", true, "/r/dev/hidraw3", 10},
        {"/r/dev/hidraw12#vid_0c45&pid_7643", true, "/r/dev/hidraw12", 0},
        {"/r/dev/hidraw0", true, "/r/dev/hidraw0", 0},
        {"/r/dev/hidraw", false, "", 0},
        {"/r/dev/hidrawx#vid_0c45", false, "", 0},
        {"/r/dev/../etc/passwd#vid_0c45", false, "", 0},
        {"/r/dev/sub/hidraw1", false, "", 0},
        {"/dev/hidraw1#vid_0c45", false, "", 0},
        {"", false, "", 0},
    };
    for (const Case& c : cases) {
        const auto parts = platform::ParseHidrawInterfacePath(root, c.path);
        ASSERT_EQ(parts.has_value(), c.ok) << c.path;
        if (parts) {
            EXPECT_EQ(parts->nodePath, c.node) << c.path;
            EXPECT_EQ(parts->collection, c.collection) << c.path;
        }
    }
    // Empty and "/" both mean the real root, and extra trailing slashes are collapsed.
    EXPECT_EQ(platform::HidrawRootAt("").dev, "/dev");
    EXPECT_EQ(platform::HidrawRootAt("/").sys, "/sys");
    EXPECT_EQ(platform::HidrawRootAt("/r//").dev, "/r/dev");
}

TEST_F(HidrawSysfsTest, OpenRefusesWhatIsNotAHidrawNodeOfItsTree) {
    using Kind = HidOpenError::Kind;
    // A lock table is given so that a real open would also take the lock.
    platform::HidrawBus bus(platform::HidrawRootAt(tree_.Root().string()),
                            std::make_shared<platform::HidrawLockTable>(tree_.Root().string()));
    // More than 260 characters past the node path, and this is expected to be Failed rather than
    // NotFound.
    const std::string tooLong = Dev() + "/hidraw1#vid_0c45&pid_7643&mi_01&col04&" + std::string(260, 'x');
    struct Case {
        std::string path;
        Kind kind;
    };
    // A path outside the tree and a node that does not exist are NotFound. hidraw1 under dev is a
    // plain file in the fake tree, so it opens, the hidraw ioctls fail on it, and the result is
    // Failed.
    const Case cases[] = {
        {tooLong, Kind::Failed},
        {"/etc/passwd#vid_0c45&pid_7643", Kind::NotFound},
        {Dev() + "/hidraw4#vid_0c45&pid_7643", Kind::NotFound},            // no such node
        {Dev() + "/hidraw1#vid_0c45&pid_7643&mi_01&col04", Kind::Failed},  // a plain file: no hidraw ioctls
    };
    for (const Case& c : cases) {
        HidOpenError error;
        EXPECT_EQ(bus.OpenWithError(c.path, HidOpenFlags{}, error), nullptr) << c.path;
        EXPECT_EQ(error.kind, c.kind) << c.path << ": " << error.detail;
        EXPECT_FALSE(error.detail.empty()) << c.path;
    }
}

TEST(HidrawOpenErrors, ErrnoAndTextsTellPermissionAndInUseApart) {
    using Kind = HidOpenError::Kind;
    // ENODEV and ENXIO count as a missing device, EPERM counts with EACCES, and any other errno is
    // Failed.
    const std::pair<int, Kind> mapping[] = {{ENOENT, Kind::NotFound},    {ENODEV, Kind::NotFound},
                                            {ENXIO, Kind::NotFound},     {EACCES, Kind::NoPermission},
                                            {EPERM, Kind::NoPermission}, {EBUSY, Kind::InUse},
                                            {EIO, Kind::Failed},         {EMFILE, Kind::Failed}};
    for (const auto& [code, kind] : mapping) {
        EXPECT_EQ(platform::OpenErrorKindOf(code), kind) << code;
    }
    const std::string path = "/dev/hidraw3#vid_0c45&pid_7643&mi_01&col04";
    // Permission and in-use texts name only the node, without the #... part. Failed shows the full
    // path and the detail.
    EXPECT_EQ(ctl::OpenErrorText(path, {Kind::NoPermission, "x"}),
              "no permission for /dev/hidraw3: install the udev rule (see README)");
    EXPECT_EQ(ctl::OpenErrorText(path, {Kind::InUse, "x"}),
              "/dev/hidraw3 is in use by another program (mousesorvek or mousesorvekctl)");
    EXPECT_EQ(ctl::OpenErrorText(path, {Kind::Failed, "bad descriptor"}),
              "cannot open " + path + ": bad descriptor");
}

// Root opens anything, so the check runs as an unprivileged user in a child process.
TEST_F(HidrawSysfsTest, ANodeTheUserMayNotOpenIsReportedAsSuchNotAsNoDevice) {
    const std::string node = Dev() + "/hidraw1";
    // Mode 0 denies everyone except root.
    ASSERT_EQ(::chmod(node.c_str(), 0), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Groups and gid are dropped before uid, because after setuid to 65534 the process can no
        // longer change them. Exit code 77 tells the parent to skip.
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            ::_exit(77);
        }
        platform::HidrawBus bus(platform::HidrawRootAt(tree_.Root().string()));
        HidOpenError error;
        // The child reports through its exit code, and _exit keeps it from running the parent's
        // atexit handlers and stdio buffers a second time.
        if (bus.OpenWithError(node + "#vid_0c45&pid_7643&mi_01&col04", HidOpenFlags{}, error) != nullptr ||
            error.kind != HidOpenError::Kind::NoPermission) {
            std::fprintf(stderr, "open: kind %d, %s\n", static_cast<int>(error.kind), error.detail.c_str());
            ::_exit(1);
        }
        ::setenv("MOUSESORVEK_HID_ROOT", tree_.Root().c_str(), 1);
        ::unsetenv("MOUSESORVEK_VIRTUAL_DEVICES");
        for (const char* command : {"list", "info"}) {
            std::ostringstream out;
            std::ostringstream err;
            // Both commands must end with the device exit code and the permission message, not
            // with "no device", and print nothing on stdout.
            const int code = ctl::Main({command}, out, err);
            const std::string expected =
                "mousesorvekctl: error: no permission for " + node + ": install the udev rule (see README)\n";
            if (code != ctl::kExitDevice || err.str() != expected || !out.str().empty()) {
                std::fprintf(stderr, "%s: exit %d, stderr:\n%s", command, code, err.str().c_str());
                ::_exit(2);
            }
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // Only 77 means the drop was impossible. Any other non-zero code is a failure.
    if (WEXITSTATUS(status) == 77) {
        GTEST_SKIP() << "cannot switch to an unprivileged user here";
    }
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The scan poll enumerates only when this mark moves, so every plug, unplug and permission change must
// move it, and nothing else may.
TEST_F(HidrawSysfsTest, ChangeMarkMovesWithNodesAndTheirPermissionsOnly) {
    platform::HidrawBus bus(platform::HidrawRootAt(tree_.Root().string()));
    // The mark is set, in the boolean sense, because the class folder exists.
    auto mark = bus.ChangeMark();
    ASSERT_TRUE(mark);
    // Each call compares with the last mark and then stores the new one, so every check sees only
    // what happened since the previous check.
    const auto moved = [&] {
        const auto now = bus.ChangeMark();
        const bool changed = now != mark;
        mark = now;
        return changed;
    };
    EXPECT_FALSE(moved());
    const std::string node = Dev() + "/hidraw3";
    // A mode change on the device node alone must move the mark.
    ASSERT_EQ(::chmod(node.c_str(), 0600), 0);
    EXPECT_TRUE(moved()) << "a permission change";
    EXPECT_FALSE(moved());
    // Adding a node, removing its device node and removing its class entry are three separate
    // changes, and each moves the mark.
    tree_.AddUsbNode(4, UsbDevice{"1-7", 0x0c45, 0x7643, 0x0105, 1}, 0, hidrawtest::BootMouse());
    EXPECT_TRUE(moved()) << "a node plugged in";
    std::filesystem::remove(Dev() + "/hidraw4");
    EXPECT_TRUE(moved()) << "its device node gone";
    std::filesystem::remove(tree_.Root() / "sys/class/hidraw/hidraw4");
    EXPECT_TRUE(moved()) << "its class entry gone";
    // Opening and reading a node changes nothing.
    std::vector<std::string> paths;
    // Enumeration reads every node's files and must leave the mark where it was.
    ASSERT_TRUE(bus.EnumeratePaths(paths));
    EXPECT_FALSE(moved());

    // Without a class folder the bus cannot tell, and the poll enumerates.
    platform::HidrawBus empty(platform::HidrawRootAt((tree_.Root() / "none").string()));
    // With no class folder the mark is empty, and an empty mark makes the poll enumerate each
    // time.
    EXPECT_FALSE(empty.ChangeMark());
}

}  // namespace
