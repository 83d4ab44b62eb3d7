// The main window's update worker: the query list from the selector entries, the check run against a
// real HTTPS server on loopback, and the worker's waiting, re-checking and stopping.
#include <gtest/gtest.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "app/UpdateCheck.h"
#include "tests/app_window_fixture.h"
#include "tests/update_tls_server.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace std::string_literals;
using app::CheckRunResult;
using app::EntryVersion;
using app::UpdateChecker;
using testtls::Reply;
using testtls::Request;
using testtls::TlsServer;
using update::UpdateProductRow;

// Reads the whole file in binary, so the diagnostic log's UTF-8 text comes back byte for byte.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Keeps only currentVersion, in row order, so a comparison checks both each value and which row it
// landed in.
std::vector<int> Versions(const std::vector<UpdateProductRow>& rows) {
    std::vector<int> versions;
    for (const UpdateProductRow& row : rows) {
        versions.push_back(row.currentVersion);
    }
    return versions;
}

// The rows come in product-table order: mouse, keyboard, pad, then the application, whose version
// is `installed`.
TEST(UpdateQueryListTest, VersionsGoToTheRowOfTheirProduct) {
    constexpr auto kMouse = DeviceKind::Mouse;
    constexpr auto kPad = DeviceKind::MousePad;
    constexpr auto kKeyboard = DeviceKind::Keyboard;
    struct Case {
        const char* what;
        std::vector<EntryVersion> entries;
        int installed;
        std::vector<int> versions;
    };
    // A closed channel (nullopt) gives 0, a headset has no row, a wireless mouse fills the mouse
    // row, and of several mouse entries the first one with a version wins (0x0107, not 0x0108).
    const Case cases[] = {
        {"no entries", {}, 101, {0, 0, 0, 101}},
        {"open and closed channels",
         {{kMouse, 0x0105}, {kKeyboard, std::nullopt}, {kPad, 0x0200}, {DeviceKind::Headset, 0x0300}},
         101,
         {0x0105, 0, 0x0200, 101}},
        {"a missing entry shifts no version",
         {{kMouse, std::nullopt}, {kPad, 0x0200}},
         101,
         {0, 0, 0x0200, 101}},
        {"wireless mouse",
         {{DeviceKind::WirelessMouse, 0x0110}, {kKeyboard, 0x0001}},
         101,
         {0x0110, 1, 0, 101}},
        {"first open entry of a kind",
         {{kMouse, std::nullopt}, {kMouse, 0x0107}, {kMouse, 0x0108}},
         7,
         {0x0107, 0, 0, 7}},
        {"no installed version", {{kMouse, 0x0105}}, 0, {0x0105, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto rows = app::BuildUpdateQueryList(c.entries, c.installed);
        EXPECT_EQ(Versions(rows), c.versions);
        // Every case yields one row per product, whatever the entries are.
        ASSERT_EQ(rows.size(), update::kUpdateProductCount);
        // Apart from currentVersion, each row must equal its table entry; BuildAppKey compares the
        // fields that make up the key.
        for (size_t i = 0; i < rows.size(); ++i) {
            UpdateProductRow expected = update::UpdateProductTable()[i];
            expected.currentVersion = rows[i].currentVersion;
            EXPECT_EQ(update::BuildAppKey(rows[i]), update::BuildAppKey(expected));
            EXPECT_EQ(rows[i].displayName, expected.displayName);
            EXPECT_EQ(rows[i].versionText, expected.versionText);
        }
    }
}

// The entries as the main window has them, with a simulated mouse coming and going; the list asked for
// from a worker thread the way the update worker asks the window.
class AnsweringWindow : public CMainWnd {
  public:
    using CMainWnd::CMainWnd;
    // Answers kMsgBuildUpdateList on the window's own thread from the window's device list, and
    // passes every other message to the base window.
    intptr_t HandleCustomMessage(uint32_t message, uintptr_t wParam, intptr_t lParam,
                                 bool& handled) override {
        if (message == app::kMsgBuildUpdateList) {
            handled = true;
            return app::AnswerUpdateQueryList(lParam, GetDeviceList());
        }
        return CMainWnd::HandleCustomMessage(message, wParam, lParam, handled);
    }
};

class UpdateQueryListWindowTest : public windowtest::WindowTest {
  protected:
    // Creates the window on the fixture's bus and waits until it is shown; the device list is kept
    // so tests can wait on its linked count.
    void StartAnswering() {
        window = std::make_unique<AnsweringWindow>(desktop);
        window->UseDeviceBus({windowBus, true});
        ASSERT_TRUE(window->Create(loop, resources)) << window->GetError();
        window->ShowWindow(true);
        ASSERT_TRUE(PumpUntil([&] { return window->IsVisible(); }));
        list = window->GetDeviceList();
        ASSERT_NE(list, nullptr);
    }
    // Asks from another thread and delivers the send.
    std::optional<std::vector<UpdateProductRow>> Request() {
        // RequestUpdateQueryList blocks its worker thread until the window handles the message, so
        // the main thread pumps the window loop until the future is ready; without the pump the
        // request would only end through its stop token.
        auto answer = std::async(std::launch::async,
                                 [&] { return app::RequestUpdateQueryList(*window, std::stop_token()); });
        EXPECT_TRUE(PumpUntil([&] { return answer.wait_for(0s) == std::future_status::ready; }));
        return answer.get();
    }
};

TEST_F(UpdateQueryListWindowTest, MouseVersionWhileItsChannelIsOpen) {
    // The mouse is attached before the window starts, so it is linked once the window opens it.
    const size_t index = bus->Attach(DeviceKind::Mouse);
    StartAnswering();
    ASSERT_TRUE(PumpUntil([&] { return list->LinkedCount() == 1; }));
    auto* mouse = dynamic_cast<CHalvenorUSBDevice*>(list->CurrentDevice());
    ASSERT_NE(mouse, nullptr);
    // The version comes from the open channel's attributes and must be nonzero, since 0 is what a
    // row holds when there is no version.
    const uint16_t version = mouse->Command().Channel().Attributes().versionNumber;
    ASSERT_NE(version, 0);
    const int installed = update::GetInstalledVersion();

    auto entries = app::ReadEntryVersions(list);
    ASSERT_EQ(entries.size(), static_cast<size_t>(list->EntryCount()));
    EXPECT_EQ(entries[0].kind, DeviceKind::Mouse);
    EXPECT_EQ(entries[0].version, version);
    auto rows = Request();
    ASSERT_TRUE(rows);
    // The channel version goes to the mouse row and the installed version to the application row.
    EXPECT_EQ(Versions(*rows), (std::vector<int>{version, 0, 0, installed}));

    // After the unplug the entry stays in the list at index 0, but its version becomes nullopt and
    // the mouse row falls back to 0.
    bus->Device(index)->Unplug();
    ASSERT_TRUE(PumpUntil([&] { return list->LinkedCount() == 0; }));
    EXPECT_EQ(app::ReadEntryVersions(list)[0].version, std::nullopt);
    rows = Request();
    ASSERT_TRUE(rows);
    EXPECT_EQ(Versions(*rows), (std::vector<int>{0, 0, 0, installed}));
    // With no list there are no entries.
    EXPECT_TRUE(app::ReadEntryVersions(nullptr).empty());

    // A window that never gets to the send: the stop ends the wait, and the list is never written.
    std::stop_source stop;
    // Nothing pumps the loop here, so the window never answers; the stop must end the wait with
    // nullopt.
    auto unanswered = std::async(std::launch::async,
                                 [&] { return app::RequestUpdateQueryList(*window, stop.get_token()); });
    std::this_thread::sleep_for(20ms);
    stop.request_stop();
    ASSERT_EQ(unanswered.wait_for(20s), std::future_status::ready);
    EXPECT_EQ(unanswered.get(), std::nullopt);
    // Draining the loop lets the queued message be handled after the requester has already given
    // up.
    loop.RunUntilIdle();
}

// Mouse 0x0105, keyboard absent, pad 0x0200, application 101.
std::vector<UpdateProductRow> QueryRows() {
    // No keyboard entry, so the keyboard row holds 0, and the checks below never ask for it.
    return app::BuildUpdateQueryList(
        std::vector<EntryVersion>{{DeviceKind::Mouse, 0x0105}, {DeviceKind::MousePad, 0x0200}}, 101);
}

// The `s` suffix keeps the trailing NUL in the string, which a plain literal would drop; each body
// is matched exactly against what the server receives.
const std::string kMouseBody = "app_key=VARDO_1_M7643_VM1_1&version=105\0"s;
const std::string kPadBody = "app_key=VARDO_2_P015_VP1_1&version=200\0"s;
const std::string kAppBody = "app_key=VARDO_0_ALL_MouseSorvek_1&version=101\0"s;

// A counting transport for the cases that must not reach the network.
class CountingTransport : public update::IHttpTransport {
  public:
    // Counts each call and returns NotSent without touching the network.
    update::HttpResult Perform(const update::HttpRequest&, update::IHttpSink&, update::StopSignal*) override {
        ++calls;
        return {update::HttpOutcome::NotSent, 0, "counted"};
    }
    std::atomic<int> calls{0};
};

class UpdateCheckTest : public testing::Test {
  protected:
    // Each test gets a fresh directory, named by process id and test name, for the CA file and the
    // diagnostic log.
    void SetUp() override {
        // Loopback only: a proxy from the environment must not take the requests elsewhere.
        for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
            ::unsetenv(name);
        }
        dir_ = fs::path(testing::TempDir()) / ("update_check_" + std::to_string(::getpid()) + "_" +
                                               testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears anything left in the directory from an earlier run.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        caFile_ = (dir_ / "ca.pem").string();
        authority_.WritePem(caFile_);
        diag::SetTarget((dir_ / "diag.log").string());
    }
    void TearDown() override {
        // The diagnostic target is reset before its directory is removed.
        diag::SetTarget("");
        fs::remove_all(dir_);
    }

    // Answers by product: `answers` maps a request body to its reply; anything else is up to date.
    std::unique_ptr<TlsServer> Serve(std::map<std::string, Reply> answers) const {
        return std::make_unique<TlsServer>(
            authority_.Issue("IP:127.0.0.1"), [answers](const Request& request) {
                const auto found = answers.find(request.body);
                return found != answers.end() ? found->second : Reply{200, R"({"name":"x","version":"0"})"};
            });
    }
    // The client only reaches this server over TLS if it trusts the test authority through
    // extraCaFile.
    update::UpdateClientConfig Config(const TlsServer& server) const {
        update::UpdateClientConfig config;
        config.serviceUrl = server.Url("/api/");
        config.extraCaFile = caFile_;
        return config;
    }
    static std::vector<std::string> Bodies(const TlsServer& server) {
        std::vector<std::string> bodies;
        for (const Request& request : server.Requests()) {
            bodies.push_back(request.body);
        }
        return bodies;
    }
    std::string Diagnostics() const { return ReadAll(dir_ / "diag.log"); }

    fs::path dir_;
    std::string caFile_;
    testtls::TestAuthority authority_;
    // One curl transport is shared by every checker in a test.
    std::shared_ptr<update::IHttpTransport> transport_ = update::MakeCurlHttpTransport();
};

// A reply newer than the pad's version; its "0201" comes back as newVersionText "V0201".
const std::string kNewer = R"({"name":"VP1","version":"0201","version_name":"2.01","device_id":4})";
const std::string kCurrent = R"({"name":"VM1","version":"0105"})";

// Rows are asked in order; empty, unparsable, 404 and 500 answers count as no update and the run
// goes on, while an update or a no-link name ends it at that row.
TEST_F(UpdateCheckTest, RunAsksInOrderUntilAnAnswerDecides) {
    using Outcome = CheckRunResult::Outcome;
    struct Case {
        const char* what;
        std::map<std::string, Reply> answers;
        Outcome outcome;
        std::vector<std::string> asked;
        size_t row;
    };
    // `asked` lists the bodies the server must see, in order; `row` is 2, the pad, where an update
    // is found.
    const Case cases[] = {
        {"all up to date",
         {{kMouseBody, {200, kCurrent}}},
         Outcome::NoUpdate,
         {kMouseBody, kPadBody, kAppBody},
         0},
        {"empty and unparsable answers",
         {{kMouseBody, {200, ""}}, {kPadBody, {404, "<html>no</html>"}}, {kAppBody, {500, ""}}},
         Outcome::NoUpdate,
         {kMouseBody, kPadBody, kAppBody},
         0},
        {"the pad has an update", {{kPadBody, {200, kNewer}}}, Outcome::Update, {kMouseBody, kPadBody}, 2},
        {"an update behind an empty answer",
         {{kMouseBody, {200, ""}}, {kPadBody, {200, kNewer}}},
         Outcome::Update,
         {kMouseBody, kPadBody},
         2},
        {"the service names no connection",
         {{kMouseBody, {200, R"({"name":"no_link_server","version":"0999"})"}}},
         Outcome::NoLink,
         {kMouseBody},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto server = Serve(c.answers);
        const update::UpdateClient client(*transport_, Config(*server));
        const CheckRunResult result = app::RunUpdateCheck(client, QueryRows(), nullptr);
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(Bodies(*server), c.asked);
        // result.asked counts the requests made, here the same as the bodies the server got.
        EXPECT_EQ(result.asked, static_cast<int>(c.asked.size()));
        if (c.outcome == Outcome::Update) {
            EXPECT_EQ(result.row, c.row);
            EXPECT_EQ(result.info.name, "VP1");
            EXPECT_EQ(result.info.newVersionText, "V0201");
        }
    }
}

// With extraCaFile cleared the TLS handshake fails, so the run ends as NoLink with one request
// counted although the server saw none.
TEST_F(UpdateCheckTest, UnreachableServiceStopsTheRunAtTheFirstRequest) {
    // A certificate the client does not trust: the request never goes out.
    const auto server = Serve({});
    update::UpdateClientConfig config = Config(*server);
    config.extraCaFile.clear();
    const update::UpdateClient client(*transport_, config);
    const CheckRunResult result = app::RunUpdateCheck(client, QueryRows(), nullptr);
    EXPECT_EQ(result.outcome, CheckRunResult::Outcome::NoLink);
    EXPECT_EQ(result.asked, 1);
    EXPECT_TRUE(server->Requests().empty());
}

// What the worker told the window, and on which thread.
struct WindowSide {
    // `mutex` guards every field below; the hooks write them on the worker thread and the test
    // reads them.
    std::mutex mutex;
    std::condition_variable changed;
    int lists = 0;
    int noUpdates = 0;
    std::vector<UpdateChecker::Found> found;
    // The thread id of the last hook call, so the test can read that thread's context switches.
    pid_t workerThread = 0;

    // The hooks in order: build the list (returning `rows`), report a found update, report no
    // update.
    UpdateChecker::Hooks Hooks(std::vector<UpdateProductRow> rows) {
        return {
            [this, rows](std::stop_token) -> std::optional<std::vector<UpdateProductRow>> {
                Note([&] { ++lists; });
                return rows;
            },
            [this](const UpdateChecker::Found& f) { Note([&] { found.push_back(f); }); },
            [this] { Note([&] { ++noUpdates; }); },
        };
    }
    // Changes the state under the lock and notifies after releasing it, so a waiter that wakes can
    // take the lock at once.
    void Note(const std::function<void()>& change) {
        {
            std::lock_guard lock(mutex);
            change();
            workerThread = ::gettid();
        }
        changed.notify_all();
    }
    // A guard against hanging, not a measurement.
    bool WaitFor(const std::function<bool()>& done) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 20s, done);
    }
    int Lists() {
        std::lock_guard lock(mutex);
        return lists;
    }
    int NoUpdates() {
        std::lock_guard lock(mutex);
        return noUpdates;
    }
};

// Context switches of one thread of this process so far.
long ContextSwitches(pid_t thread) {
    // Sums the voluntary and nonvoluntary counts, both of whose lines contain "ctxt_switches:"; if
    // the status file cannot be read, the total is 0.
    std::ifstream status("/proc/self/task/" + std::to_string(thread) + "/status");
    std::string line;
    long total = 0;
    while (std::getline(status, line)) {
        if (line.find("ctxt_switches:") != std::string::npos) {
            total += std::stol(line.substr(line.find(':') + 1));
        }
    }
    return total;
}

// The first run starts at once: one list, three requests (the keyboard row with version 0 is
// skipped) and one no-update report.
TEST_F(UpdateCheckTest, WorkerWaitsWithoutWakingUntilAskedAgainThenStops) {
    const auto server = Serve({});
    WindowSide window;
    UpdateChecker checker(transport_, Config(*server), window.Hooks(QueryRows()), {});
    std::jthread worker([&](std::stop_token stop) { checker.Run(stop); });

    ASSERT_TRUE(window.WaitFor([&] { return window.noUpdates == 1; }));
    EXPECT_EQ(window.Lists(), 1);
    EXPECT_EQ(Bodies(*server), (std::vector<std::string>{kMouseBody, kPadBody, kAppBody}));
    // Idle: it sleeps on its stop token, so it is not woken at all.
    std::this_thread::sleep_for(50ms);
    const long before = ContextSwitches(window.workerThread);
    std::this_thread::sleep_for(300ms);
    EXPECT_LE(ContextSwitches(window.workerThread) - before, 1);
    EXPECT_EQ(window.Lists(), 1) << "no re-check before the period";

    // A second run builds the list again and sends the same three requests, six in all.
    checker.CheckAgain();
    ASSERT_TRUE(window.WaitFor([&] { return window.noUpdates == 2; }));
    EXPECT_EQ(window.Lists(), 2) << "the list is rebuilt for each run";
    EXPECT_EQ(server->Requests().size(), 6u);

    // Asking the jthread to stop ends the wait, and the worker then logs its exit line.
    worker.request_stop();
    worker.join();
    EXPECT_TRUE(window.found.empty());
    EXPECT_NE(Diagnostics().find("获取更新线程退出"), std::string::npos);
}

// A found update ends Run without any stop, so the future becomes ready by itself and the exit
// line is not logged.
TEST_F(UpdateCheckTest, FoundUpdateIsReportedAndEndsTheWorker) {
    const auto server = Serve({{kPadBody, {200, kNewer}}});
    WindowSide window;
    UpdateChecker checker(transport_, Config(*server), window.Hooks(QueryRows()), {});
    auto ended = std::async(std::launch::async, [&] { checker.Run(std::stop_token()); });
    ASSERT_EQ(ended.wait_for(20s), std::future_status::ready) << "the worker ends by itself";
    // found is read without the lock only after the worker's future is ready.
    ASSERT_EQ(window.found.size(), 1u);
    EXPECT_EQ(window.found[0].row, 2u);
    EXPECT_EQ(window.found[0].info.newVersionText, "V0201");
    EXPECT_EQ(window.noUpdates, 0);
    EXPECT_EQ(Diagnostics().find("获取更新线程退出"), std::string::npos) << "not a stop";
    // Asking again after the end reaches nobody and must not block.
    checker.CheckAgain();
}

// The second settings field is the re-check period; 30 ms with autoCheck on gives at least three
// runs within the wait.
TEST_F(UpdateCheckTest, ReCheckRuleFollowsTheSettings) {
    const auto server = Serve({});
    {
        SCOPED_TRACE("periodic after a run without update");
        WindowSide window;
        // Declared after window and checker, the jthread is destroyed first, so it stops and joins
        // while both still exist.
        UpdateChecker checker(transport_, Config(*server), window.Hooks(QueryRows()), {true, 30ms});
        std::jthread worker([&](std::stop_token stop) { checker.Run(stop); });
        EXPECT_TRUE(window.WaitFor([&] { return window.noUpdates >= 3; }));
    }
    {
        SCOPED_TRACE("autoCheck off: only on request");
        WindowSide window;
        // With autoCheck off there is not even a first run until CheckAgain, and after it exactly
        // one run.
        UpdateChecker checker(transport_, Config(*server), window.Hooks(QueryRows()), {false, 1ms});
        std::jthread worker([&](std::stop_token stop) { checker.Run(stop); });
        std::this_thread::sleep_for(100ms);
        EXPECT_EQ(window.Lists(), 0);
        checker.CheckAgain();
        EXPECT_TRUE(window.WaitFor([&] { return window.noUpdates == 1; }));
        std::this_thread::sleep_for(100ms);
        EXPECT_EQ(window.Lists(), 1);
    }
}

TEST_F(UpdateCheckTest, StopEndsTheWorkerDuringARequestAndDuringTheListRebuild) {
    // The reply is held for 120 seconds, so only the stop can end the run within the 20 second
    // wait.
    Reply slow{200, kNewer};
    slow.delayMs = 120000;
    const auto server = Serve({{kMouseBody, slow}});
    {
        SCOPED_TRACE("request in flight");
        WindowSide window;
        UpdateChecker checker(transport_, Config(*server), window.Hooks(QueryRows()), {});
        std::stop_source stop;
        auto ended = std::async(std::launch::async, [&] { checker.Run(stop.get_token()); });
        // Polls up to 4000 times 5 ms, 20 seconds, for the first request to reach the server.
        for (int i = 0; i < 4000 && server->Requests().empty(); ++i) {
            std::this_thread::sleep_for(5ms);
        }
        ASSERT_EQ(server->Requests().size(), 1u);
        stop.request_stop();
        ASSERT_EQ(ended.wait_for(20s), std::future_status::ready) << "far before the server would answer";
        EXPECT_TRUE(window.found.empty());
        EXPECT_EQ(window.noUpdates, 0) << "a stopped request is not an answer";
        EXPECT_EQ(server->Requests().size(), 1u);
    }
    {
        SCOPED_TRACE("window busy while the list is rebuilt");
        std::atomic<bool> asked{false};
        UpdateChecker::Hooks hooks;
        // Blocks until the stop, with a predicate that is never true, then returns nullopt as a
        // window that never answered would.
        hooks.buildList = [&](std::stop_token stop) -> std::optional<std::vector<UpdateProductRow>> {
            std::mutex mutex;
            std::condition_variable_any never;
            std::unique_lock lock(mutex);
            asked = true;
            never.wait(lock, stop, [] { return false; });
            return std::nullopt;
        };
        UpdateChecker checker(transport_, Config(*server), hooks, {});
        std::stop_source stop;
        auto ended = std::async(std::launch::async, [&] { checker.Run(stop.get_token()); });
        for (int i = 0; i < 4000 && !asked; ++i) {
            std::this_thread::sleep_for(5ms);
        }
        stop.request_stop();
        ASSERT_EQ(ended.wait_for(20s), std::future_status::ready);
        // The count still holds the one request from the first case; this server is shared by
        // both.
        EXPECT_EQ(server->Requests().size(), 1u) << "no request after the stop";
    }
    EXPECT_NE(Diagnostics().find("获取更新线程退出"), std::string::npos);
}

TEST_F(UpdateCheckTest, WithoutServiceNothingIsAskedAndNothingIsFound) {
    {
        SCOPED_TRACE("from the settings");
        // Default settings carry no service address.
        update::UpdateSettings settings;  // no service address
        WindowSide window;
        auto checker = UpdateChecker::FromSettings(settings, window.Hooks(QueryRows()));
        EXPECT_FALSE(checker->HasService());
        std::jthread worker([&](std::stop_token stop) { checker->Run(stop); });
        // The run reports no update without asking the window for the list.
        ASSERT_TRUE(window.WaitFor([&] { return window.noUpdates == 1; }));
        EXPECT_EQ(window.Lists(), 0) << "the window is not even asked for the list";
    }
    {
        SCOPED_TRACE("transport present, no address; re-checks asked for");
        auto counting = std::make_shared<CountingTransport>();
        WindowSide window;
        // An empty config with a transport and a 1 ms period: only CheckAgain starts another run,
        // and the transport is never called.
        UpdateChecker checker(counting, update::UpdateClientConfig{}, window.Hooks(QueryRows()), {true, 1ms});
        std::jthread worker([&](std::stop_token stop) { checker.Run(stop); });
        ASSERT_TRUE(window.WaitFor([&] { return window.noUpdates == 1; }));
        std::this_thread::sleep_for(100ms);
        EXPECT_EQ(window.NoUpdates(), 1) << "no periodic run without a service";
        checker.CheckAgain();
        ASSERT_TRUE(window.WaitFor([&] { return window.noUpdates == 2; }));
        EXPECT_EQ(counting->calls, 0);
        EXPECT_EQ(window.Lists(), 0);
        EXPECT_TRUE(window.found.empty());
    }
    {
        SCOPED_TRACE("an address but no transport");
        WindowSide window;
        update::UpdateClientConfig config;
        // An address alone is not a service when there is no transport.
        config.serviceUrl = "https://127.0.0.1:1/api/";
        UpdateChecker checker(nullptr, config, window.Hooks(QueryRows()), {});
        EXPECT_FALSE(checker.HasService());
    }
}

}  // namespace
