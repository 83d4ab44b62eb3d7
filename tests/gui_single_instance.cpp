// One program per user: the lock, the socket that carries messages by registered name, recovery after a
// crash, and the private folder used where the session has no runtime folder.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/SingleInstance.h"

namespace {

namespace fs = std::filesystem;

// Returns an empty folder under the test temporary folder. Whatever an earlier run left there,
// such as a lock or a socket file, is removed first, so each test starts with no instance in its
// folder.
fs::path FreshFolder(const std::string& name) {
    // The pid keeps concurrent runs (the sanitizer build, another checkout) apart.
    const fs::path folder = fs::path(testing::TempDir()) / (name + "_" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// A message survives Format then Parse unchanged, and the two numbers take the full unsigned and
// signed 64-bit ranges. Parse refuses each of these: no trailing newline, an empty name, a missing
// or extra field, a non-digit, a negative first number, a doubled space, a tab, a second line, a
// number one past UINT64_MAX, and a 300-character name.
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
    // Sending to a folder that does not exist, with a name that holds a space, must report failure
    // rather than deliver anything.
    EXPECT_FALSE(platform::SendInstanceMessage("/nonexistent", {"has space", 0, 0}, &error));
}

// The first Start takes the folder and sets running to false. A second Start in the same folder
// returns nullptr and sets running to true. AcceptOne's argument is a wait in milliseconds, so
// AcceptOne(0) with nobody connected returns at once.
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
    // No terminator is copied. sun_path stays NUL-terminated because the address was
    // zero-initialised and the path is shorter than the field.
    path.copy(address.sun_path, path.size());
    ASSERT_EQ(connect(silent, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    EXPECT_EQ(first->AcceptOne(20), std::nullopt);
    close(silent);
    ASSERT_TRUE(platform::SendInstanceMessage(folder, {"next", 2, -3}));
    EXPECT_EQ(first->AcceptOne(), (platform::InstanceMessage{"next", 2, -3}));

    // Destroying the server ends the instance. Delivery then fails, and a new Start in the same
    // folder succeeds again.
    first.reset();
    EXPECT_FALSE(platform::SendInstanceMessage(folder, {"late", 0, 0}, &error)) << "no instance, no delivery";
    EXPECT_NE(platform::InstanceServer::Start(folder, &running), nullptr);
}

// A client of the socket made by hand, for what the library's clients never send.
int ConnectRaw(const std::string& folder) {
    // The caller owns the returned descriptor and must close it. On a failed connect the socket is
    // closed here and -1 is returned.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = folder + "/mousesorvek.sock";
    path.copy(address.sun_path, path.size());
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Serves clients until `done` is ready, collecting the messages.
std::vector<platform::InstanceMessage> Serve(platform::InstanceServer& server, std::future<void>& done,
                                             int timeoutMs = 200) {
    std::vector<platform::InstanceMessage> messages;
    // The stop signal is checked without blocking, and poll waits at most 10 ms, so the loop ends
    // within about one poll after `done` is set.
    while (done.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
        pollfd p[2] = {{server.ListenFd(), POLLIN, 0}, {server.AnswerFd(), POLLIN, 0}};
        if (poll(p, 2, 10) > 0) {
            // A readable answer descriptor means pending answers can move on, so ContinueAnswers
            // runs before any accept. AcceptOne is called only when the listening socket is
            // readable, so it never waits for a client that is not there.
            if (p[1].revents != 0) {
                server.ContinueAnswers();
            }
            if (p[0].revents == 0) {
                continue;
            }
            if (auto message = server.AcceptOne(timeoutMs)) {
                messages.push_back(*message);
            }
        }
    }
    return messages;
}

// Polls until done() holds: a guard against hanging, not a measurement.
bool WaitFor(const std::function<bool()>& done) {
    // Twenty seconds is only an upper bound, checked every 5 ms. A false result means the
    // condition never held.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Everything the peer sends until it closes the connection.
std::string ReadToEnd(int fd) {
    std::string text;
    char buffer[65536];
    // read returns 0 when the peer closes and -1 on an error; either ends the loop, and what came
    // before is kept.
    for (ssize_t n; (n = read(fd, buffer, sizeof(buffer))) > 0;) {
        text.append(buffer, static_cast<size_t>(n));
    }
    return text;
}

// A request is words joined by single spaces and ending in one newline. Refused: empty text, a
// bare newline, no newline, doubled, trailing or leading spaces, a tab, a blank second line, the
// byte 0x7f, and a 300-character word.
TEST(InstanceMessageTest, RequestsAreWordsOfPrintableCharacters) {
    EXPECT_EQ(platform::FormatInstanceRequest({"Ask", "read-mem", "0x10"}), "Ask read-mem 0x10\n");
    EXPECT_EQ(platform::ParseInstanceRequest("Ask read-mem 0x10\n"),
              (std::vector<std::string>{"Ask", "read-mem", "0x10"}));
    EXPECT_EQ(platform::ParseInstanceRequest("Ask\n"), std::vector<std::string>{"Ask"});
    for (const std::string& bad :
         std::vector<std::string>{"", "\n", "Ask", "Ask  a\n", "Ask a \n", " Ask\n", "Ask\ta\n", "Ask a\n\n",
                                  "Ask \x7f\n", "Ask " + std::string(300, 'a') + "\n"}) {
        EXPECT_EQ(platform::ParseInstanceRequest(bad), std::nullopt) << bad;
    }
}

// A handler registered under "Ask" receives the words after the name. A request to a name with no
// handler gets no answer and reports "without an answer". A plain one-line message still reaches
// Serve's message list. A malformed raw request is closed unanswered, and the handler sees only
// the two well-formed requests.
TEST(InstanceServerTest, RequestsGetOneAnswerAndMessagesStillArrive) {
    const std::string folder = FreshFolder("instance_request").string();
    auto server = platform::InstanceServer::Start(folder, nullptr);
    ASSERT_NE(server, nullptr);
    std::vector<std::vector<std::string>> asked;
    server->SetRequestHandler("Ask", [&](const std::vector<std::string>& args) {
        asked.push_back(args);
        // The newline in this answer comes back as a space: the reply "two lines" in the check
        // below.
        return args.empty() ? std::string("two\nlines") : "got " + args.back();
    });

    std::string errors;
    std::promise<void> finished;
    std::future<void> done = finished.get_future();
    std::vector<std::optional<std::string>> replies;
    // The client runs on its own thread while this thread serves. The vectors it fills are read
    // only after join.
    std::thread client([&] {
        std::string error;
        replies.push_back(platform::RequestInstanceReply(folder, {"Ask", "x", "0x10"}, &error));
        replies.push_back(platform::RequestInstanceReply(folder, {"Ask"}, &error));
        // Another name is an old one-line message, which gets no answer.
        EXPECT_TRUE(platform::SendInstanceMessage(folder, {"MouseSorvek_test", 0, 1}, &error)) << error;
        replies.push_back(platform::RequestInstanceReply(folder, {"Other", "x"}, &error));
        errors += error;
        // A request the handler cannot take is not answered; nothing else is disturbed.
        const int raw = ConnectRaw(folder);
        EXPECT_EQ(write(raw, "Ask  x\n", 7), 7);
        char c = 0;
        EXPECT_EQ(read(raw, &c, 1), 0) << "closed without an answer";
        close(raw);
        EXPECT_FALSE(platform::RequestInstanceReply(folder, {"Ask", "has space"}, &error));
        finished.set_value();
    });
    const auto messages = Serve(*server, done);
    client.join();

    EXPECT_EQ(replies, (std::vector<std::optional<std::string>>{"got 0x10", "two lines", std::nullopt}));
    EXPECT_NE(errors.find("without an answer"), std::string::npos) << errors;
    EXPECT_EQ(asked, (std::vector<std::vector<std::string>>{{"x", "0x10"}, {}}));
    EXPECT_EQ(messages, (std::vector<platform::InstanceMessage>{{"MouseSorvek_test", 0, 1}}));

    server.reset();
    std::string error;
    // With no server, a request fails with an error that mentions "cannot reach".
    EXPECT_EQ(platform::RequestInstanceReply(folder, {"Ask", "x"}, &error), std::nullopt);
    EXPECT_NE(error.find("cannot reach"), std::string::npos) << error;
}

// A List answer arrives as the reply "ok N", with its lines written into the caller's vector and a
// newline inside a line turned into a space. A plain answer such as "error ..." is returned as the
// reply and leaves the vector as it was, "stale" here. Zero lines clear the vector.
TEST(InstanceServerTest, ListAnswersArriveWholeAndErrorsStayOneLine) {
    const std::string folder = FreshFolder("instance_list").string();
    auto server = platform::InstanceServer::Start(folder, nullptr);
    ASSERT_NE(server, nullptr);
    server->SetRequestHandler("List", [](const std::vector<std::string>& args) {
        if (args.empty()) {
            return platform::InstanceAnswer("error say how many");
        }
        std::vector<std::string> lines;
        for (int i = 0; i < std::stoi(args[0]); ++i) {
            lines.push_back(i == 1 ? "a line\nbreak" : "line " + std::to_string(i));
        }
        return platform::InstanceAnswer::List(std::move(lines));
    });
    std::promise<void> finished;
    std::future<void> done = finished.get_future();
    std::vector<std::optional<std::string>> replies;
    std::vector<std::vector<std::string>> lists;
    std::thread client([&] {
        for (const std::vector<std::string>& request :
             std::vector<std::vector<std::string>>{{"List", "3"}, {"List", "0"}, {"List"}}) {
            std::vector<std::string> list{"stale"};
            replies.push_back(platform::RequestInstanceReply(folder, request, nullptr, 5000, &list));
            lists.push_back(list);
        }
        finished.set_value();
    });
    Serve(*server, done);
    client.join();

    EXPECT_EQ(replies, (std::vector<std::optional<std::string>>{"ok 3", "ok 0", "error say how many"}));
    EXPECT_EQ(lists,
              (std::vector<std::vector<std::string>>{{"line 0", "a line break", "line 2"}, {}, {"stale"}}));
}

// An answer larger than the socket holds: the server hands it out as the client takes it, never waiting
// for a client itself.
TEST(InstanceServerTest, AClientThatDoesNotReadItsAnswerHoldsNothing) {
    const std::string folder = FreshFolder("instance_unread").string();
    auto server = platform::InstanceServer::Start(folder, nullptr);
    ASSERT_NE(server, nullptr);
    std::vector<std::string> big;
    // 40000 lines of 100 characters, about 4 MB, are far more than the socket buffers hold. Framed
    // gives the exact bytes a client must receive.
    for (int i = 0; i < 40000; ++i) {
        big.push_back(std::string(100, 'a' + i % 26));
    }
    server->SetRequestHandler(
        "Big", [&](const std::vector<std::string>&) { return platform::InstanceAnswer::List(big); });
    const std::string whole = platform::InstanceAnswer::List(big).Framed();
    // The limit is set high so the idle client below is not dropped while the second client is
    // served.
    server->SetAnswerStallLimit(600000);

    // The first client asks and reads nothing for now: its answer waits for it.
    const int idle = ConnectRaw(folder);
    // A request is not a message, so AcceptOne returns nullopt. The request's answer stays queued,
    // which PendingAnswers counts.
    ASSERT_EQ(write(idle, "Big\n", 4), 4);
    pollfd p{server->ListenFd(), POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 5000), 1);
    EXPECT_EQ(server->AcceptOne(), std::nullopt);
    EXPECT_EQ(server->PendingAnswers(), 1u);

    // Another client is served whole meanwhile.
    std::promise<void> finished;
    std::future<void> done = finished.get_future();
    std::vector<std::string> list;
    std::optional<std::string> reply;
    // This client's answer must be delivered whole even though the first client's answer is still
    // unread. Serve keeps both moving through ContinueAnswers.
    std::thread client([&] {
        reply = platform::RequestInstanceReply(folder, {"Big"}, nullptr, 20000, &list);
        finished.set_value();
    });
    Serve(*server, done);
    client.join();
    EXPECT_EQ(reply, "ok 40000");
    EXPECT_TRUE(list == big);

    // The first one reads at last, and gets all of it.
    std::string taken;
    // The reader blocks until the server closes the connection. That happens only after
    // ContinueAnswers has pushed out the rest of the answer, so the bytes must equal Framed
    // exactly.
    std::thread reader([&] { taken = ReadToEnd(idle); });
    EXPECT_TRUE(WaitFor([&] {
        server->ContinueAnswers();
        return server->PendingAnswers() == 0;
    }));
    reader.join();
    close(idle);
    EXPECT_TRUE(taken == whole) << taken.size() << " of " << whole.size() << " bytes";

    // One that never reads is dropped once it has taken nothing for the stall limit.
    server->SetAnswerStallLimit(20);
    const int never = ConnectRaw(folder);
    ASSERT_EQ(write(never, "Big\n", 4), 4);
    ASSERT_EQ(poll(&p, 1, 5000), 1);
    server->AcceptOne();
    EXPECT_TRUE(WaitFor([&] {
        pollfd answers{server->AnswerFd(), POLLIN, 0};
        // ContinueAnswers runs only when the answer descriptor signals, as it would from a
        // program's event loop.
        if (poll(&answers, 1, 100) == 1) {
            server->ContinueAnswers();
        }
        return server->PendingAnswers() == 0;
    }));
    const std::string cut = ReadToEnd(never);
    close(never);
    EXPECT_LT(cut.size(), whole.size());
    EXPECT_EQ(whole.compare(0, cut.size(), cut), 0) << "what came is the answer's start";
}

// Twelve bytes at 20 ms each take about 240 ms, far past the 60 ms timeout. The timeout must bound
// the whole line, not each read.
TEST(InstanceServerTest, ASlowClientHoldsTheServerNoLongerThanItsTimeout) {
    const std::string folder = FreshFolder("instance_slow").string();
    auto server = platform::InstanceServer::Start(folder, nullptr);
    ASSERT_NE(server, nullptr);
    // One byte every 20 ms: each alone comes well within the timeout, the whole line takes far longer.
    std::thread client([&] {
        const int fd = ConnectRaw(folder);
        for (char c : std::string("Trickle 0 1\n")) {
            // MSG_NOSIGNAL keeps a send to a connection the server has closed from raising SIGPIPE
            // in the test process. The failed send ends the loop.
            if (send(fd, &c, 1, MSG_NOSIGNAL) != 1) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        close(fd);
    });
    pollfd p{server->ListenFd(), POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 5000), 1);
    EXPECT_EQ(server->AcceptOne(60), std::nullopt) << "the line was read past the timeout";
    client.join();
}

// A child process starts a server and exits without destructors, so the socket file stays behind
// as a crash leaves it. The next Start must not take that file for a running instance: it starts,
// reports running false, and receives messages.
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
    // setenv and unsetenv change this process's environment for the tests that run after this one.
    // With XDG_RUNTIME_DIR set, its value is returned as given.
    setenv("XDG_RUNTIME_DIR", "/run/user/4242", 1);
    EXPECT_EQ(platform::InstanceFolder(), "/run/user/4242");

    unsetenv("XDG_RUNTIME_DIR");
    const fs::path base = FreshFolder("instance_base");
    // Without a runtime folder, a folder is made under the given base, with mode 0700 and owned by
    // the current user. lstat is used so a link would be seen as a link.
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
