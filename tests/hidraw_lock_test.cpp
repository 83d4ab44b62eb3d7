/*
 * Checks the hidraw lock table, the choice of runtime folder and the naming of lock files, each
 * against a scratch folder that the fixture empties before and after every test. Two
 * HidrawLockTable objects over one folder act as two programs. Handles for one name from the same
 * table share a single lock, and that lock lasts until the last of those handles is released.
 * RuntimeFolderFor either takes the XDG value or makes a 0700 per-user folder under the base
 * folder, and it refuses a folder it cannot make the user's own.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/linux/HidrawLock.h"
#include "tests/hidraw_fake_sysfs.h"

namespace {

namespace fs = std::filesystem;
using Kind = HidOpenError::Kind;

class HidrawLockTest : public ::testing::Test {
  protected:
    HidrawLockTest() : dir_(hidrawtest::TempRoot("lock")) {
        // A folder left by an interrupted run would carry its lock files and modes into this run,
        // so the folder is removed before it is made.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    ~HidrawLockTest() override { fs::remove_all(dir_); }

    fs::path dir_;
};

// flock locks belong to an open file description, so a second table in this process stands for a
// second program.
TEST_F(HidrawLockTest, ChannelsOfOneProgramShareTheLockAndAnotherProgramIsToldItIsInUse) {
    platform::HidrawLockTable program(dir_.string());
    platform::HidrawLockTable other(dir_.string());
    HidOpenError error;
    // Both channels ask the same table for the same name, and the table hands out a second handle
    // instead of refusing its own program.
    auto command = program.Acquire("hidraw1.lock", error);
    auto notification = program.Acquire("hidraw1.lock", error);
    ASSERT_NE(command, nullptr);
    ASSERT_NE(notification, nullptr);

    EXPECT_EQ(other.Acquire("hidraw1.lock", error), nullptr);
    EXPECT_EQ(error.kind, Kind::InUse);
    EXPECT_NE(other.Acquire("hidraw2.lock", error), nullptr);  // another device is free

    // Releasing one handle keeps the lock, because the table gives it up only when no handle for
    // that name is left.
    command.reset();
    EXPECT_EQ(other.Acquire("hidraw1.lock", error), nullptr);  // still held by the notification channel
    notification.reset();
    // The error is cleared so that the detail printed on failure comes from this one call.
    error = {};
    const auto taken = other.Acquire("hidraw1.lock", error);
    EXPECT_NE(taken, nullptr) << error.detail;
    // Once the other table holds the lock, the roles swap and the first table gets InUse.
    EXPECT_EQ(program.Acquire("hidraw1.lock", error), nullptr);
    EXPECT_EQ(error.kind, Kind::InUse);
}

TEST_F(HidrawLockTest, ALockFileThatCannotBeMadeFailsTheOpenWithAReason) {
    // The base folder does not exist, so the lock file cannot be made; that must come back as
    // Failed, not InUse, with the path in the detail.
    platform::HidrawLockTable table((dir_ / "missing").string());
    HidOpenError error;
    EXPECT_EQ(table.Acquire("hidraw1.lock", error), nullptr);
    EXPECT_EQ(error.kind, Kind::Failed);
    EXPECT_NE(error.detail.find("missing"), std::string::npos) << error.detail;
}

TEST_F(HidrawLockTest, RuntimeFolderIsXdgOrAPrivateFolderOfTheUsers) {
    const unsigned uid = ::getuid();
    std::string error;
    // A set XDG value wins and loses its trailing slash: "/run/user/1000/" gives "/run/user/1000".
    EXPECT_EQ(platform::RuntimeFolderFor("/run/user/1000/", dir_.string(), uid, error), "/run/user/1000");

    const fs::path own = dir_ / ("mousesorvek-" + std::to_string(uid));
    // Both a null and an empty XDG value fall back to <base>/mousesorvek-<uid>, which is made with
    // mode 0700.
    EXPECT_EQ(platform::RuntimeFolderFor(nullptr, dir_.string(), uid, error), own.string()) << error;
    EXPECT_EQ(platform::RuntimeFolderFor("", dir_.string(), uid, error), own.string()) << error;
    struct stat st {};
    ASSERT_EQ(::stat(own.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // The loosened folder comes back tightened to 0700 rather than being refused.
    ASSERT_EQ(::chmod(own.c_str(), 0755), 0);  // loosened: made private again
    EXPECT_TRUE(platform::RuntimeFolderFor(nullptr, dir_.string(), uid, error).has_value()) << error;
    ASSERT_EQ(::stat(own.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Names someone else could have put there first are refused.
    const unsigned other = uid + 1;
    const fs::path squatted = dir_ / ("mousesorvek-" + std::to_string(other));
    // This process made the folder, so it is not owned by uid+1, and it is refused as the folder
    // for that uid.
    fs::create_directories(squatted);  // ours, not the user's
    EXPECT_FALSE(platform::RuntimeFolderFor(nullptr, dir_.string(), other, error).has_value());
    fs::remove(squatted);
    // A symlink is refused too, even one pointing at a valid private folder.
    fs::create_directory_symlink(own, squatted);
    EXPECT_FALSE(platform::RuntimeFolderFor(nullptr, dir_.string(), other, error).has_value());
    fs::remove(squatted);
    // A plain file under the name is refused as well, and the error says why.
    hidrawtest::FakeSysfs::Write(squatted, "");
    EXPECT_FALSE(platform::RuntimeFolderFor(nullptr, dir_.string(), other, error).has_value());
    EXPECT_FALSE(error.empty());
}

TEST(HidrawLockName, SystemNodesByNameSimulatedTreesApart) {
    // System nodes get "<basename>.lock". Simulated trees get "<basename>-" plus a suffix that
    // differs between paths and is the same on every call for one path.
    EXPECT_EQ(platform::HidrawLockName("/dev/hidraw3", true), "hidraw3.lock");
    const std::string a = platform::HidrawLockName("/tmp/a/dev/hidraw0", false);
    const std::string b = platform::HidrawLockName("/tmp/b/dev/hidraw0", false);
    EXPECT_NE(a, b);
    EXPECT_EQ(a, platform::HidrawLockName("/tmp/a/dev/hidraw0", false));
    EXPECT_EQ(a.rfind("hidraw0-", 0), 0u) << a;
}

}  // namespace
