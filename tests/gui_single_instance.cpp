// One program per user: the lock, the socket that carries messages by registered name, recovery after a
// crash, and the private folder used where the session has no runtime folder.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/linux/SingleInstance.h"

namespace {

namespace fs = std::filesystem;

fs::path FreshFolder(const std::string& name) {
    // The pid keeps concurrent runs (the sanitizer build, another checkout) apart.
    const fs::path folder = fs::path(testing::TempDir()) / (name + "_" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

TEST(InstanceMessageTest, OnlyOneWellFormedLineIsAMessage) {
    const platform::InstanceMessage good{"MouseSorvek_test", 0, 1};
    EXPECT_EQ(platform::ParseInstanceMessage(platform::FormatInstanceMessage(good)), good);
    EXPECT_EQ(platform::ParseInstanceMessage("n 18446744073709551615 -9223372036854775808\n"),
              (platform::InstanceMessage{"n", UINT64_MAX, INT64_MIN}));
    for (const std::string& bad : std::vector<std::string>{
             "", "n 0 1", " 0 1\n", "n 0\n", "n x 1\n", "n 0 1 2\n", "n -1 0\n", "n  0 1\n", "n\t2 0 1\n",
             "n 0 1\n\n", "n 18446744073709551616 0\n", std::string(300, 'n') + " 0 1\n"}) {
        EXPECT_EQ(platform::ParseInstanceMessage(bad), std::nullopt) << bad;
    }
    std::string error;
    EXPECT_FALSE(platform::SendInstanceMessage("/nonexistent", {"has space", 0, 0}, &error));
}

TEST(InstanceServerTest, SecondStartFindsTheFirstAndReachesIt) {
    const std::string folder = FreshFolder("instance_second").string();
    bool running = true;
    auto first = platform::InstanceServer::Start(folder, &running);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(running);

    std::string error;
    EXPECT_EQ(platform::InstanceServer::Start(folder, &running, &error), nullptr);
    EXPECT_TRUE(running) << error;
    EXPECT_EQ(first->AcceptOne(0), std::nullopt) << "nobody is waiting";

    ASSERT_TRUE(platform::SendInstanceMessage(folder, {"MouseSorvek_test", 0, 1}, &error)) << error;
    EXPECT_EQ(first->AcceptOne(), (platform::InstanceMessage{"MouseSorvek_test", 0, 1}));

    // A client that connects and says nothing is dropped after the bounded wait; the next one is heard.
    const int silent = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = folder + "/mousesorvek.sock";
    path.copy(address.sun_path, path.size());
    ASSERT_EQ(connect(silent, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    EXPECT_EQ(first->AcceptOne(20), std::nullopt);
    close(silent);
    ASSERT_TRUE(platform::SendInstanceMessage(folder, {"next", 2, -3}));
    EXPECT_EQ(first->AcceptOne(), (platform::InstanceMessage{"next", 2, -3}));

    first.reset();
    EXPECT_FALSE(platform::SendInstanceMessage(folder, {"late", 0, 0}, &error)) << "no instance, no delivery";
    EXPECT_NE(platform::InstanceServer::Start(folder, &running), nullptr);
}

TEST(InstanceServerTest, AnInstanceThatCrashedDoesNotBlockTheNextStart) {
    const std::string folder = FreshFolder("instance_crash").string();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto server = platform::InstanceServer::Start(folder, nullptr);
        _exit(server != nullptr
                  ? 0
                  : 1);  // no destructor: the lock and socket file are left as a crash leaves them
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(fs::exists(folder + "/mousesorvek.sock"));

    bool running = true;
    auto next = platform::InstanceServer::Start(folder, &running);
    ASSERT_NE(next, nullptr);
    EXPECT_FALSE(running);
    ASSERT_TRUE(platform::SendInstanceMessage(folder, {"again", 0, 1}));
    EXPECT_EQ(next->AcceptOne(), (platform::InstanceMessage{"again", 0, 1}));
}

TEST(InstanceFolderTest, RuntimeFolderOrAPrivateOneOfTheUser) {
    setenv("XDG_RUNTIME_DIR", "/run/user/4242", 1);
    EXPECT_EQ(platform::InstanceFolder(), "/run/user/4242");

    unsetenv("XDG_RUNTIME_DIR");
    const fs::path base = FreshFolder("instance_base");
    const auto folder = platform::InstanceFolder(nullptr, base.string());
    ASSERT_TRUE(folder.has_value());
    struct stat st {};
    ASSERT_EQ(lstat(folder->c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, getuid());

    // Opened to others, or replaced by a link, it is refused rather than used.
    chmod(folder->c_str(), 0755);
    std::string error;
    EXPECT_EQ(platform::InstanceFolder(&error, base.string()), std::nullopt);
    EXPECT_NE(error.find("not a private folder"), std::string::npos) << error;
    fs::remove(*folder);
    fs::create_directory_symlink(base, *folder);
    EXPECT_EQ(platform::InstanceFolder(nullptr, base.string()), std::nullopt);
}

}  // namespace
