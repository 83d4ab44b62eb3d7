// The update client and `mousesorvekctl update` against a real HTTPS server on loopback.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/update_tls_server.h"
#include "update/UpdateClient.h"

namespace {

namespace fs = std::filesystem;
using namespace update;
using namespace std::string_literals;
using testtls::Reply;
using testtls::Request;
using testtls::TlsServer;

// Builds size bytes from a fixed formula of each index, so the same size always yields the same
// content. The bytes include zeros, which a std::string of explicit size holds.
std::string Pattern(size_t size) {
    std::string data(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        data[i] = static_cast<char>((i * 7919 + i / 251) & 0xFF);
    }
    return data;
}

// Reads a whole file as bytes. A file that cannot be opened gives an empty string.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The download address is https on loopback, so the client keeps it.
const std::string kAnswer =
    R"({"path":"https://127.0.0.1/f.bin","name":"VM1","version_name":"1.06","version":"0106","device_id":3})";

struct Report {
    double total;
    double bytes;
};

class UpdateHttpsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Loopback only: a proxy from the environment must not take the requests elsewhere.
        for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
            ::unsetenv(name);
        }
        // Each process and test gets its own folder. The fixture's authority writes its
        // certificate there as ca.pem, which every client trusts as an extra CA file.
        dir_ = fs::temp_directory_path() / ("ms_update_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        caFile_ = (dir_ / "ca.pem").string();
        authority_.WritePem(caFile_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::unique_ptr<TlsServer> Serve(TlsServer::Handler handler,
                                     const std::string& names = "IP:127.0.0.1,DNS:localhost") const {
        return std::make_unique<TlsServer>(authority_.Issue(names), std::move(handler));
    }
    // A handler that gives every request the same reply.
    static TlsServer::Handler Always(Reply reply) {
        return [reply](const Request&) { return reply; };
    }
    // Points a client at the server's /api/ address over the fixture's transport, trusting the
    // test authority, with a 5 s receive timeout.
    UpdateClient Client(const TlsServer& server) const {
        UpdateClientConfig config;
        config.serviceUrl = server.Url("/api/");
        config.extraCaFile = caFile_;
        config.requestTimeouts.receiveMs = 5000;
        return UpdateClient(*transport_, config);
    }
    // Files in the test folder besides the authority: a download must leave nothing else behind.
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            if (entry.path().filename() != "ca.pem") {
                names.push_back(entry.path().filename().string());
            }
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    testtls::TestAuthority authority_;
    std::unique_ptr<IHttpTransport> transport_ = MakeCurlHttpTransport();
    fs::path dir_;
    std::string caFile_;
};

TEST_F(UpdateHttpsTest, CheckRequestIsExactOnTheWire) {
    const auto server = Serve(Always({200, kAnswer}));
    const UpdateInfo info = Client(*server).CheckForUpdate("VARDO_1_M7643_VM1_1", 0x0105, true);

    const auto requests = server->Requests();
    ASSERT_EQ(requests.size(), 1u);
    // Content-Length 40 counts the body's 39 visible characters plus the trailing zero byte.
    const std::string expected = fmt::format(
                                     "POST /api/updates HTTP/1.1\r\n"
                                     "Host: 127.0.0.1:{}\r\n"
                                     "User-Agent: WinHTTP Client/1.0\r\n"
                                     "Content-Type: application/x-www-form-urlencoded\r\n"
                                     "Accept:application/prs.Vardo.v1+json\r\n"
                                     "Content-Length: 40\r\n"
                                     "\r\n",
                                     server->Port()) +
                                 "app_key=VARDO_1_M7643_VM1_1&version=105\0"s;
    // The raw request must match byte for byte, header order included.
    EXPECT_EQ(requests[0].raw, expected);
    EXPECT_EQ(info.status, kStatusNewer);
    EXPECT_EQ(info.deviceId, 3);
    EXPECT_EQ(info.name, "VM1");
    EXPECT_EQ(info.currentVersionText, "V0105");
    EXPECT_EQ(info.newVersionText, "V0106");
    EXPECT_EQ(info.downloadAddress, "https://127.0.0.1/f.bin");
}

TEST_F(UpdateHttpsTest, RedirectedCheckIsPostedAgainWithItsBodyToHttpsOnly) {
    struct Case {
        const char* what;
        int status;
        bool plainTarget;
    };
    // For every redirect code the client posts again, with the same body, to the new https
    // address. A Location on plain http is not followed, so only one request arrives and the
    // status stays 0.
    const Case cases[] = {{"301", 301, false}, {"302", 302, false}, {"303", 303, false},
                          {"307", 307, false}, {"308", 308, false}, {"302 to plain http", 302, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<TlsServer> server;
        // The handler captures server by reference. It reads server only while answering a
        // request, and server is assigned before any request can arrive.
        server = Serve([&](const Request& request) {
            if (request.target != "/api/updates") {
                return Reply{200, kAnswer};
            }
            Reply moved{c.status, ""};
            const std::string target = server->Url("/v2/updates");
            // substr(5) drops "https", so prefixing "http" gives the same address over plain http.
            moved.headers = {"Location: " + (c.plainTarget ? "http" + target.substr(5) : target)};
            return moved;
        });
        const UpdateInfo info = Client(*server).CheckForUpdate("K", 0x0105, true);
        const auto requests = server->Requests();
        ASSERT_EQ(requests.size(), c.plainTarget ? 1u : 2u);
        EXPECT_EQ(info.status, c.plainTarget ? 0 : kStatusNewer);
        for (const Request& request : requests) {
            EXPECT_EQ(request.method, "POST");
            EXPECT_EQ(request.body, "app_key=K&version=105\0"s);
            // Header names are compared in lower case. When the first and last content-length are
            // found at the same place, the header appears at most once in each request.
            std::string head = request.raw.substr(0, request.raw.find("\r\n\r\n"));
            std::transform(head.begin(), head.end(), head.begin(), [](char ch) { return std::tolower(ch); });
            EXPECT_EQ(head.find("content-length:"), head.rfind("content-length:")) << "one length only";
        }
    }
}

TEST_F(UpdateHttpsTest, AnswersOfEveryKind) {
    const std::string big = R"({"name":"big","pad":")" + std::string(1 << 20, 'a') + "\"}";
    struct Case {
        const char* what;
        Reply reply;
        std::string name;
        int status;
        bool truncated;
    };
    // Any status with a JSON body is parsed, while non-JSON and empty bodies give nothing. The 1
    // MiB answer overruns the client's buffer, so it is marked truncated and nothing is parsed. A
    // reply without a length header is still read to its end.
    const Case cases[] = {
        {"200", {200, kAnswer}, "VM1", kStatusNewer, false},
        {"404 with JSON", {404, kAnswer}, "VM1", kStatusNewer, false},
        {"500 with JSON", {500, R"({"name":"VM1","version":"0105"})"}, "VM1", kStatusUpToDate, false},
        {"not JSON", {200, "<html>busy</html>"}, "", 0, false},
        {"empty", {200, ""}, "", 0, false},
        {"1 MiB", {200, big}, "", 0, true},
        {"without a length", {200, kAnswer, false}, "VM1", kStatusNewer, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto server = Serve(Always(c.reply));
        HttpExchange exchange;
        const UpdateInfo info = Client(*server).CheckForUpdate("K", 0x0105, true, nullptr, &exchange);
        EXPECT_EQ(info.name, c.name);
        EXPECT_EQ(info.status, c.status);
        EXPECT_EQ(exchange.truncated, c.truncated);
        EXPECT_EQ(exchange.status, c.reply.status);
    }
}

TEST_F(UpdateHttpsTest, SlowAnswerEndsAtTheReceiveTimeout) {
    Reply slow{200, kAnswer};
    // The server waits 20 s, far past the 200 ms receive timeout set below.
    slow.delayMs = 20000;
    const auto server = Serve(Always(slow));
    // Config() returns the configuration the client was built with. Here it is changed and used
    // for a new client.
    UpdateClientConfig config = Client(*server).Config();
    config.requestTimeouts.receiveMs = 200;
    HttpExchange exchange;
    const UpdateInfo info =
        UpdateClient(*transport_, config).CheckForUpdate("K", 1, true, nullptr, &exchange);
    // The request went out, so this is no "service not reachable".
    EXPECT_EQ(exchange.outcome, HttpOutcome::TimedOut);
    EXPECT_EQ(info.name, "");
    EXPECT_EQ(server->Requests().size(), 1u);
}

TEST_F(UpdateHttpsTest, UntrustedCertificateAndWrongHostAreRefused) {
    const testtls::TestAuthority stranger;
    // The client must reject two certificates: one from an authority it does not trust, and one
    // from its own authority for another host name. Both the check and the download are refused.
    const std::pair<const char*, testtls::Identity> cases[] = {
        {"untrusted authority", stranger.Issue("IP:127.0.0.1,DNS:localhost")},
        {"certificate for another host", authority_.Issue("DNS:update.invalid")},
    };
    for (const auto& [what, identity] : cases) {
        SCOPED_TRACE(what);
        TlsServer server(identity, Always({200, kAnswer}));
        HttpExchange exchange;
        const UpdateInfo info = Client(server).CheckForUpdate("K", 1, true, nullptr, &exchange);
        EXPECT_EQ(info.name, "NO_LINK_SERVER");
        EXPECT_EQ(exchange.outcome, HttpOutcome::NotSent);

        // The target holds "old", so the test can see that a refused download leaves it untouched.
        std::ofstream(dir_ / "f.bin") << "old";
        std::vector<Report> reports;
        const DownloadResult result = Client(server).DownloadUpdateFile(
            server.Url("/f.bin"), (dir_ / "f.bin").string(), [&](double total, double bytes) {
                reports.push_back({total, bytes});
            });
        EXPECT_FALSE(result.complete);
        EXPECT_EQ(ReadAll(dir_ / "f.bin"), "old");
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].total, 0.0);
        // The client reached the server and refused it before sending anything.
        EXPECT_GE(server.Connections(), 2);
        EXPECT_TRUE(server.Requests().empty());
    }
}

TEST_F(UpdateHttpsTest, DownloadsCompleteOrLeaveTheTargetAlone) {
    const std::string file = Pattern(300000);
    // A handler that answers HEAD with one reply and every other method with another, so the two
    // can disagree.
    auto byMethod = [](Reply head, Reply get) {
        return [head, get](const Request& request) { return request.method == "HEAD" ? head : get; };
    };
    // The first reply announces no length. The second announces the full size but delivers only
    // half.
    Reply unannounced{200, file, false};
    Reply broken{200, file.substr(0, file.size() / 2)};
    broken.announcedLength = file.size();
    struct Case {
        const char* what;
        TlsServer::Handler handler;
        bool complete;
    };
    // A download completes only when a length is announced by HEAD or GET, the whole body arrives,
    // and the GET does not exceed what HEAD announced. Otherwise, and on a 404, the old file
    // stays.
    const Case cases[] = {
        {"announced by HEAD and GET", Always({200, file}), true},
        {"announced by the GET only", byMethod(unannounced, {200, file}), true},
        {"announced by neither", Always(unannounced), false},
        {"broken half way", byMethod({200, file}, broken), false},
        {"GET longer than the HEAD announced", byMethod({200, file.substr(0, 1000)}, {200, file}), false},
        {"not found", Always({404, R"({"error":"no such file"})"}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto server = Serve(c.handler);
        const fs::path target = dir_ / "update.bin";
        std::ofstream(target) << "old";
        std::vector<Report> reports;
        bool completeAtFinalReport = false;
        const DownloadResult result = Client(*server).DownloadUpdateFile(
            server->Url("/files/update.bin"), target.string(), [&](double total, double bytes) {
                reports.push_back({total, bytes});
                // The report where bytes equal total checks whether the target already holds the
                // whole file. That shows the file is in place before the final report.
                if (total > 0 && bytes == total) {
                    completeAtFinalReport = ReadAll(target) == file;
                }
            });
        EXPECT_EQ(result.complete, c.complete) << result.error;
        EXPECT_EQ(ReadAll(target), c.complete ? file : "old");
        // Only update.bin remains, so no partial or temporary file is left in the folder.
        EXPECT_EQ(Files(), std::vector<std::string>{"update.bin"});
        ASSERT_FALSE(reports.empty());
        // One final report: the whole file (already in place) or total 0; before it, steps of at most 1%.
        const Report last = reports.back();
        EXPECT_EQ(last.total, c.complete ? static_cast<double>(file.size()) : 0.0);
        EXPECT_EQ(completeAtFinalReport, c.complete);
        double previous = 0;
        // Every report but the last carries the full size and grows strictly. Each step is at most
        // total/100 + 1 bytes, which is 3001 for 300000, and the value stays below total.
        for (size_t i = 0; i + 1 < reports.size(); ++i) {
            EXPECT_EQ(reports[i].total, static_cast<double>(file.size()));
            EXPECT_GT(reports[i].bytes, previous);
            EXPECT_LE(reports[i].bytes - previous, reports[i].total / 100 + 1);
            EXPECT_LT(reports[i].bytes, reports[i].total);
            previous = reports[i].bytes;
        }
    }
}

TEST_F(UpdateHttpsTest, StopEndsAStalledDownloadAndRequest) {
    const std::string file = Pattern(1 << 20);
    Reply stalled{200, file};
    // The 1 MiB file stalls after a quarter of it, 262144 bytes.
    stalled.stallAfter = file.size() / 4;
    const auto server = Serve(Always(stalled));
    const fs::path target = dir_ / "update.bin";
    std::ofstream(target) << "old";

    StopSignal stop;
    std::atomic<double> received{0};
    std::vector<Report> reports;
    DownloadResult result;
    std::atomic<bool> finished{false};
    // The download runs on a worker thread. The main thread polls every 5 ms until that quarter
    // has arrived or the download has ended, then requests the stop.
    std::thread worker([&] {
        result = Client(*server).DownloadUpdateFile(
            server->Url("/update.bin"), target.string(),
            [&](double total, double bytes) {
                reports.push_back({total, bytes});
                // received is atomic because the worker writes it while the main thread reads it.
                // reports is read only after join.
                received = bytes;
            },
            &stop);
        finished = true;
    });
    while (received < static_cast<double>(stalled.stallAfter) && !finished) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    stop.Request();
    worker.join();
    // A stopped download fails with the error "stopped". It gives exactly one report with total 0,
    // the last one, and leaves the old target and no other file.
    EXPECT_FALSE(result.complete);
    EXPECT_EQ(result.error, "stopped");
    EXPECT_EQ(reports.back().total, 0.0);
    EXPECT_EQ(std::count_if(reports.begin(), reports.end(), [](const Report& r) { return r.total == 0; }), 1);
    EXPECT_EQ(ReadAll(target), "old");
    EXPECT_EQ(Files(), std::vector<std::string>{"update.bin"});

    Reply slow{200, kAnswer};
    slow.delayMs = 20000;
    const auto slowServer = Serve(Always(slow));
    // The same stop signal is reset and reused to end a check against a server that delays 20 s.
    // The main thread first waits until the request has reached the server.
    stop.Reset();
    HttpExchange exchange;
    finished = false;
    std::thread checker([&] {
        Client(*slowServer).CheckForUpdate("K", 1, true, &stop, &exchange);
        finished = true;
    });
    while (slowServer->Requests().empty() && !finished) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    stop.Request();
    checker.join();
    EXPECT_EQ(exchange.outcome, HttpOutcome::Stopped);
}

// `mousesorvekctl update` as a user runs it, against the same kind of server.
class UpdateCtlTest : public UpdateHttpsTest {
  protected:
    struct Run {
        // code stays -1 unless the tool exited normally.
        int code = -1;
        std::string out;
        std::string err;
    };

    // `wrapper`: a command the tool runs under, e.g. a tracer.
    Run Ctl(const std::string& args, const std::string& serviceUrl, const std::string& wrapper = "") const {
        // The command clears three environment settings the tool reads, so the outer environment
        // cannot change the run. It gives the tool a config home inside the test folder and the
        // test authority's CA.
        const std::string command = fmt::format(
            "env -u MOUSESORVEK_VIRTUAL_DEVICES -u MOUSESORVEK_UPDATE_URL -u MOUSESORVEK_DIAG "
            "XDG_CONFIG_HOME={} MOUSESORVEK_UPDATE_CA={} {} {} {} {} >{} 2>{}",
            (dir_ / "config").string(), caFile_,
            serviceUrl.empty() ? "" : "MOUSESORVEK_UPDATE_URL=" + serviceUrl, wrapper, MS_CTL_BINARY, args,
            (dir_ / "out").string(), (dir_ / "err").string());
        const int status = std::system(command.c_str());
        // system() returns a wait status, which is decoded here. A tool killed by a signal gives
        // -1.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadAll(dir_ / "out"), ReadAll(dir_ / "err")};
    }
};

TEST_F(UpdateCtlTest, CheckAsGivenAndForConnectedDevices) {
    const auto server = Serve([](const Request& request) {
        // A request with version 101 gets a decimal answer naming 1.0.2. Every other request gets
        // kAnswer.
        return Reply{200, request.body.find("version=101") != std::string::npos
                              ? R"({"name":"MouseSorvek","version_name":"1.0.2","version":"102"})"
                              : kAnswer};
    });
    Run run = Ctl("update check --app-key KEY --version 0x0105 --hex", server->Url("/api/"));
    EXPECT_EQ(run.code, 0) << run.err;
    // The output fields are tab-separated: name, current text, new text, status and address.
    EXPECT_EQ(run.out, "VM1\tV0105\tV0106\t1\thttps://127.0.0.1/f.bin\n");
    ASSERT_EQ(server->Requests().size(), 1u);
    EXPECT_EQ(server->Requests()[0].body, "app_key=KEY&version=105\0"s);

    // The simulated devices report release 0x0102; the headset has no row.
    run = Ctl("--virtual mouse,keyboard,headset update check", server->Url("/api/"));
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out,
              "VM1 Mouse\tV0102\tV0106\t1\thttps://127.0.0.1/f.bin\n"
              "VK1 Keyboard\tV0102\tV0106\t1\thttps://127.0.0.1/f.bin\n"
              "AP\tV101\t1.0.2\t1\t\n");
    const auto requests = server->Requests();
    // Three more requests arrive: one per device with a row, then one for the application, which
    // is asked with version 101. The headset sends nothing.
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[1].body, "app_key=VARDO_1_M7643_VM1_1&version=102\0"s);
    EXPECT_EQ(requests[2].body, "app_key=VARDO_2_K126_VK1_1&version=102\0"s);
    EXPECT_EQ(requests[3].body, "app_key=VARDO_0_ALL_MouseSorvek_1&version=101\0"s);

    // The settings file names the service when the environment does not.
    fs::create_directories(dir_ / "config" / "MouseSorvek");
    std::ofstream(dir_ / "config" / "MouseSorvek" / "settings.json")
        << fmt::format(R"({{ "update" : {{ "serviceUrl" : "{}" }} }})", server->Url("/api/"));
    run = Ctl("update check --app-key KEY --version 5", "");
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(server->Requests().back().body, "app_key=KEY&version=5\0"s);
}

TEST_F(UpdateCtlTest, CheckFailuresAndUsage) {
    const auto server = Serve(Always({200, "not json"}));
    struct Case {
        std::string args;
        std::string url;
        int code;
        std::string message;
    };
    // Code 2 covers usage errors, a missing or bad address and an unreachable service. Code 1
    // covers an answer that cannot be used and a refused download. Nothing is written to standard
    // output in any of these cases.
    const Case cases[] = {
        {"update check", "", 2, "update service not reachable: no update service is configured"},
        {"update check", "https://127.0.0.1:1/api/", 2, "update service not reachable: "},
        {"update check", "ftp://x/api/", 2, "is not an http or https address"},
        {"update check --app-key K --version 1", server->Url("/api/"), 1, "no usable answer for K"},
        {"update check --app-key K", server->Url("/api/"), 2, "go together"},
        {"update check --app-key K --version x1", server->Url("/api/"), 2, "bad version 'x1'"},
        {"update download http://127.0.0.1/f f", server->Url("/api/"), 1, "only https downloads"},
        {"update download one", "", 2, "two arguments"},
        {"update", "", 2, "check, download"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Run run = Ctl(c.args, c.url);
        EXPECT_EQ(run.code, c.code);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

TEST_F(UpdateCtlTest, DownloadWholeOrNothing) {
    const std::string file = Pattern(200000);
    Reply broken{200, file.substr(0, 70000)};
    broken.announcedLength = file.size();
    // The same file is served everywhere except a GET for /broken.bin. That GET announces 200000
    // bytes and sends 70000.
    const auto server = Serve([&](const Request& request) {
        return request.target == "/broken.bin" && request.method == "GET" ? broken : Reply{200, file};
    });
    const fs::path target = dir_ / "fw.bin";
    Run run = Ctl(fmt::format("update download {} {}", server->Url("/fw.bin"), target.string()), "");
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(ReadAll(target), file);
    // Not a terminal: plain percentages, ending at 100.
    EXPECT_NE(run.err.find("1%\n"), std::string::npos);
    EXPECT_EQ(run.err.substr(run.err.size() - 5), "100%\n");

    run = Ctl(fmt::format("update download {} {}", server->Url("/broken.bin"), target.string()), "");
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("download failed"), std::string::npos);
    // The failed download leaves the earlier good file in place.
    EXPECT_EQ(ReadAll(target), file);
}

// The file's bytes are on the disk before it takes the target's name, and the name is on the disk after:
// seen in the system calls of the real tool, which a power loss would otherwise catch half done.
TEST_F(UpdateCtlTest, DownloadReachesTheDiskBeforeAndAfterItsRename) {
    // The test is skipped where the system-call tracer is not on the path.
    if (std::system("command -v strace >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "strace is not installed";
    }
    const std::string file = Pattern(100000);
    const auto server = Serve(Always({200, file}));
    const fs::path target = dir_ / "fw.bin";
    const fs::path trace = dir_ / "trace";
    const Run run =
        Ctl(fmt::format("update download {} {}", server->Url("/fw.bin"), target.string()), "",
            // The leak check of a sanitized build cannot run under ptrace: it would abort the tool at exit.
            fmt::format("env ASAN_OPTIONS=detect_leaks=0 strace -f -y -qq -e "
                        "trace=fsync,fdatasync,rename,renameat,renameat2 -o {}",
                        trace.string()));
    ASSERT_EQ(run.code, 0) << run.err;
    ASSERT_EQ(ReadAll(target), file);

    // With -y the tracer prints each descriptor's path. The matches below rely on this:
    // "name.part>" marks a flush of the file and "<folder>" a flush of the folder.
    std::vector<std::string> calls;
    std::istringstream lines(ReadAll(trace));
    for (std::string line; std::getline(lines, line);) {
        calls.push_back(line);
    }
    // Returns the index of the first matching line at or after from, or calls.size() when no line
    // matches.
    auto find = [&](size_t from, auto&& matches) {
        for (size_t i = from; i < calls.size(); ++i) {
            if (matches(calls[i])) {
                return i;
            }
        }
        return calls.size();
    };
    const std::string folder = dir_.string();
    auto has = [](const std::string& line, const std::string& part) { return line.find(part) != line.npos; };
    // Finds the rename from the .part file onto the target.
    const size_t rename = find(0, [&](const std::string& l) {
        return has(l, "rename") && has(l, ".part\"") && has(l, "\"" + target.string() + "\"");
    });
    ASSERT_LT(rename, calls.size()) << ReadAll(trace);
    // Finds a flush of the .part file, which must come before the rename.
    const size_t fileFlush = find(0, [&](const std::string& l) {
        return (has(l, "fsync(") || has(l, "fdatasync(")) && has(l, ".part>");
    });
    EXPECT_LT(fileFlush, rename) << ReadAll(trace);
    // Finds a flush of the folder itself, searched only from the rename onward.
    const size_t folderFlush =
        find(rename, [&](const std::string& l) { return has(l, "fsync(") && has(l, "<" + folder + ">"); });
    EXPECT_LT(folderFlush, calls.size()) << ReadAll(trace);
}

}  // namespace
