// The update client's computation: product table, app keys, request body, answer parsing, settings,
// and the request routine over a scripted transport.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstring>

#include "update/UpdateClient.h"
#include "update/UpdateSettings.h"

namespace {

using namespace update;
using namespace std::string_literals;

// The table has four rows. Both mouse kinds map to row 0, the keyboard to 1 and the mouse pad to
// 2, while a headset has no row and gets -1.
TEST(UpdateProducts, TableRowsAndAppKeys) {
    const auto& table = UpdateProductTable();
    ASSERT_EQ(table.size(), 4u);
    // Rows follow the device list's entries; the application comes last.
    EXPECT_EQ(UpdateRowOfDeviceKind(DeviceKind::Mouse), 0);
    EXPECT_EQ(UpdateRowOfDeviceKind(DeviceKind::WirelessMouse), 0);
    EXPECT_EQ(UpdateRowOfDeviceKind(DeviceKind::Keyboard), 1);
    EXPECT_EQ(UpdateRowOfDeviceKind(DeviceKind::MousePad), 2);
    EXPECT_EQ(UpdateRowOfDeviceKind(DeviceKind::Headset), -1);
    // Every row starts at version 0, and at version 0 BuildAppKey gives "NULL" for all of them. A
    // real key appears only after a current version is set, as below.
    for (size_t i = 0; i < table.size(); ++i) {
        const UpdateProductRow& row = table[i];
        SCOPED_TRACE(row.displayName);
        EXPECT_EQ(row.currentVersion, 0);
        EXPECT_EQ(row.brand, "VARDO");
        EXPECT_EQ(row.productNumber, 1);
        // Only the application row has product type 0.
        EXPECT_EQ(row.productType != 0, i != kApplicationRow);
        ASSERT_EQ(row.versionText.size(), 5u);
        EXPECT_EQ(row.versionText[0], 'V');
        EXPECT_EQ(BuildAppKey(row), "NULL");
    }
    const UpdateProductRow& app = table[kApplicationRow];
    EXPECT_EQ(app.firmwareCode, "ALL");
    EXPECT_EQ(app.displayName, "AP");
    EXPECT_GT(GetInstalledVersion(), 0);
    // The application's text is V followed by the installed version in decimal, padded to four
    // digits. An installed version of 101 would give "V0101".
    EXPECT_EQ(app.versionText, fmt::format("V{:04d}", GetInstalledVersion()));

    UpdateProductRow asked = app;
    asked.currentVersion = GetInstalledVersion();
    EXPECT_EQ(BuildAppKey(asked), "VARDO_0_ALL_MouseSorvek_1");
    asked = table[0];
    // The version value affects only whether a key is built: 0x0105 appears nowhere in the
    // resulting key.
    asked.currentVersion = 0x0105;
    EXPECT_EQ(BuildAppKey(asked), "VARDO_1_M7643_VM1_1");
}

TEST(UpdateAnswer, RequestBodyAndVersionTexts) {
    struct Case {
        int version;
        bool hex;
        std::string body;
        std::string text;
    };
    // hex chooses how the version is written. 0x0105 becomes "105" in the body and "V0105" in the
    // text. 0xABCDE keeps all five digits in lower case. Decimal 101 stays "101" and is not
    // padded, giving "V101". Every body ends in a zero byte, which the s suffix keeps inside the
    // string.
    const Case cases[] = {
        {0x0105, true, "app_key=K&version=105\0"s, "V0105"},
        {0xABCDE, true, "app_key=K&version=abcde\0"s, "Vabcde"},
        {101, false, "app_key=K&version=101\0"s, "V101"},
        {7, true, "app_key=K&version=7\0"s, "V0007"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(BuildUpdateRequestBody("K", c.version, c.hex), c.body);
        EXPECT_EQ(CurrentVersionText(c.version, c.hex), c.text);
    }
}

TEST(UpdateAnswer, ParsesTheServiceAnswer) {
    struct Case {
        const char* what;
        std::string answer;
        int current;
        bool hex;
        UpdateInfo expected;
    };
    // Each expected UpdateInfo lists status, device id, name, current text, version name, new text
    // and address, in the order checked below. The eighth text is not compared.
    const std::string full =
        R"({"path":"https://h/f.bin","name":"VM1","version_name":"1.06","version":"0106","device_id":3})";
    // A higher version gives status 1 and the device id. An equal or lower version gives 7 and
    // device id 0. With decimal versions the new text is the version name, "1.0.2", instead of
    // "V102".
    const Case cases[] = {
        {"newer hex", full, 0x0105, true, {1, 3, "VM1", "V0105", "1.06", "V0106", "https://h/f.bin", ""}},
        {"same hex", R"({"version":"0105"})", 0x0105, true, {7, 0, "", "V0105", "", "V0105", "", ""}},
        {"older hex", R"({"version":"00ff"})", 0x0105, true, {7, 0, "", "V0105", "", "V00ff", "", ""}},
        {"newer decimal shows the version name",
         R"({"version":"102","version_name":"1.0.2","device_id":1})",
         101,
         false,
         {1, 1, "", "V101", "1.0.2", "1.0.2", "", ""}},
        {"comments",
         "// catalogue\n{ /* x */ \"name\" : \"a\" }",
         5,
         true,
         {7, 0, "a", "V0005", "", "V", "", ""}},
        {"text after a zero byte", "{\"name\":\"a\"}\0{"s, 5, true, {7, 0, "a", "V0005", "", "V", "", ""}},
        {"members of the wrong type",
         R"({"path":["x"],"name":5,"version_name":{},"version":262,"device_id":"3"})",
         0x0105,
         true,
         {7, 0, "", "V0105", "", "V", "", ""}},
        {"fractional device id",
         R"({"device_id":1.5,"version":"0106"})",
         0x0105,
         true,
         {1, 0, "", "V0105", "", "V0106", "", ""}},
        {"escaped texts that are not plain text",
         R"({"name":"\udc00","path":"https://h/\u0000x"})",
         1,
         true,
         {7, 0, "", "V0001", "", "V", "", ""}},
        {"unicode text", R"({"name":"\u4e2d\u6587 é"})", 1, true, {7, 0, "中文 é", "V0001", "", "V", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UpdateInfo info;
        ASSERT_TRUE(ParseUpdateAnswer(c.answer, c.current, c.hex, info));
        EXPECT_EQ(info.status, c.expected.status);
        EXPECT_EQ(info.deviceId, c.expected.deviceId);
        EXPECT_EQ(info.name, c.expected.name);
        EXPECT_EQ(info.currentVersionText, c.expected.currentVersionText);
        EXPECT_EQ(info.versionName, c.expected.versionName);
        EXPECT_EQ(info.newVersionText, c.expected.newVersionText);
        EXPECT_EQ(info.downloadAddress, c.expected.downloadAddress);
    }
}

TEST(UpdateAnswer, VersionsThatAreNotNumbersNeverOfferAnUpdate) {
    // A version must be made only of digits in its base, with no sign, space or 0x prefix, and
    // must fit in 31 bits. 80000000 hex and 2147483648 decimal are both 2^31, one past the largest
    // allowed. Refused versions make the answer count as up to date.
    const char* hexCases[] = {"", "01x6", "-5", "+5", " 5", "5 ", "0x106", "FFFFFFFFFF", "80000000", "1e3z"};
    for (const char* version : hexCases) {
        SCOPED_TRACE(version);
        EXPECT_FALSE(ParseVersionNumber(version, true));
        UpdateInfo info;
        ASSERT_TRUE(ParseUpdateAnswer(fmt::format(R"({{"version":"{}"}})", version), 1, true, info));
        EXPECT_EQ(info.status, kStatusUpToDate);
    }
    EXPECT_FALSE(ParseVersionNumber("1a", false));
    EXPECT_FALSE(ParseVersionNumber("2147483648", false));
    EXPECT_EQ(ParseVersionNumber("7fffffff", true), 0x7fffffffu);
    EXPECT_EQ(ParseVersionNumber("2147483647", false), 0x7fffffffu);
    // Hex digits are read in either case, and leading zeros are allowed.
    EXPECT_EQ(ParseVersionNumber("00ABcd", true), 0xabcdu);
}

TEST(UpdateAnswer, UnparsableAnswersSetNothing) {
    // These answers are refused: text that is not one whole JSON object, a scalar or array at the
    // top, bytes that are not valid UTF-8 inside a string, and 2000 unclosed arrays. info keeps
    // every field it had before.
    const std::string cases[] = {
        "",
        "NO_LINK_SERVER",
        "[1,2]",
        "42",
        "\"text\"",
        "null",
        "{\"name\":\"a\"",
        "{\"name\":\"\xff\"}",
        "{\"name\":\"\xc0\xaf\"}",
        "{\"name\":\"\xed\xa0\x80\"}",
        std::string(2000, '['),
    };
    for (const std::string& answer : cases) {
        SCOPED_TRACE(answer.substr(0, 40));
        UpdateInfo info;
        info.name = "kept";
        EXPECT_FALSE(ParseUpdateAnswer(answer, 1, true, info));
        EXPECT_EQ(info.name, "kept");
        EXPECT_EQ(info.status, 0);
        EXPECT_TRUE(info.currentVersionText.empty());
    }
}

TEST(UpdateAnswer, Utf8Check) {
    // Well-formed one- to four-byte sequences pass. Cut-off sequences, stray continuation bytes,
    // overlong forms, encoded surrogates, values past the Unicode range and five-byte forms fail.
    const std::pair<std::string, bool> cases[] = {
        {"plain", true},
        {"\xc3\xa9", true},
        {"\xe4\xb8\xad", true},
        {"\xf0\x9f\x98\x80", true},
        {"\xc3", false},
        {"\xe4\xb8", false},
        {"\x80", false},
        {"\xc1\xbf", false},
        {"\xe0\x9f\xbf", false},
        {"\xed\xbf\xbf", false},
        {"\xf4\x90\x80\x80", false},
        {"\xf8\x88\x80\x80\x80", false},
    };
    for (const auto& [text, valid] : cases) {
        EXPECT_EQ(IsValidUtf8(text), valid) << testing::PrintToString(text);
    }
}

TEST(UpdateSettings, FileThenEnvironment) {
    Json::Value file;
    file["update"]["serviceUrl"] = "https://updates.example/api";
    file["update"]["autoCheck"] = false;
    struct Case {
        const char* what;
        Json::Value file;
        const char* env;
        std::string url;
        bool autoCheck;
        bool problem;
    };
    // The file's update object gives the defaults, and an environment value replaces the address
    // when present. A null env means unset, while "" clears the address. A missing trailing slash
    // is added.
    const Case cases[] = {
        {"nothing configured", Json::Value(), nullptr, "", true, false},
        {"settings file, slash added", file, nullptr, "https://updates.example/api/", false, false},
        {"environment wins", file, "http://127.0.0.1:8080/api/", "http://127.0.0.1:8080/api/", false, false},
        {"environment clears it", file, "", "", false, false},
        {"not an address", Json::Value(), "ftp://h/api/", "", true, true},
        {"no host", Json::Value(), "https:///api/", "", true, true},
        {"a space", Json::Value(), "https://h/a pi/", "", true, true},
        {"wrong types ignored", Json::Value(Json::arrayValue), nullptr, "", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const UpdateSettings settings = ResolveUpdateSettings(c.file, c.env, "/ca.pem");
        EXPECT_EQ(settings.serviceUrl, c.url);
        EXPECT_EQ(settings.autoCheck, c.autoCheck);
        EXPECT_EQ(!settings.problem.empty(), c.problem);
        EXPECT_EQ(settings.extraCaFile, "/ca.pem");
    }
}

// Plays one scripted answer per call and keeps every request it was given.
class ScriptedTransport : public IHttpTransport {
  public:
    struct Answer {
        HttpOutcome outcome = HttpOutcome::Completed;
        long status = 200;
        std::string body;
        size_t pieceSize = 4096;
    };

    // Answers are played in order, and once the script runs out a default 200 with an empty body
    // is used. NotSent returns before the sink sees anything.
    HttpResult Perform(const HttpRequest& request, IHttpSink& sink, StopSignal*) override {
        requests.push_back(request);
        // The body is kept again as a string, so a test can compare it byte for byte, trailing
        // zero included.
        bodies.emplace_back(request.body);
        const Answer answer = answers.empty() ? Answer{} : answers.front();
        if (!answers.empty()) {
            answers.erase(answers.begin());
        }
        HttpResult result{answer.outcome, answer.status, "scripted"};
        if (answer.outcome == HttpOutcome::NotSent) {
            return result;
        }
        if (!sink.OnHead(answer.status, answer.body.size())) {
            return {HttpOutcome::Refused, answer.status, "declined"};
        }
        // The body is fed in pieces of pieceSize: 100 bytes at 7 give fourteen pieces of 7 and one
        // of 2. A false return from the sink at the head or at any piece turns the result into
        // Refused.
        for (size_t at = 0; at < answer.body.size(); at += answer.pieceSize) {
            const size_t n = std::min(answer.pieceSize, answer.body.size() - at);
            if (!sink.OnData({answer.body.data() + at, n})) {
                return {HttpOutcome::Refused, answer.status, "declined"};
            }
        }
        return result;
    }

    std::vector<Answer> answers;
    std::vector<HttpRequest> requests;
    std::vector<std::string> bodies;
};

UpdateClientConfig Config(const std::string& url) {
    UpdateClientConfig config;
    config.serviceUrl = url;
    config.extraCaFile = "/extra.pem";
    // The three timeouts differ, so a test can tell which one reaches the request. The third is
    // the one that shows up as receiveMs.
    config.requestTimeouts = {1000, 2000, 3000};
    return config;
}

TEST(UpdateClient, CheckSendsTheServiceRequest) {
    ScriptedTransport transport;
    transport.answers.push_back(
        {HttpOutcome::Completed, 404, R"({"name":"VM1","version":"0106","path":"https://h/f"})"});
    const UpdateClient client(transport, Config("https://h/api/"));
    const UpdateInfo info = client.CheckForUpdate("VARDO_1_M7643_VM1_1", 0x0105, true);

    // There is a single POST to the service address with "updates" appended. The body carries the
    // key and the version in unpadded hex, ended by a zero byte.
    ASSERT_EQ(transport.requests.size(), 1u);
    const HttpRequest& request = transport.requests[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.url, "https://h/api/updates");
    EXPECT_EQ(transport.bodies[0], "app_key=VARDO_1_M7643_VM1_1&version=105\0"s);
    // The body's length is the transport's to state.
    const std::vector<std::string> headers = {"Content-Type: application/x-www-form-urlencoded",
                                              "Accept:application/prs.Vardo.v1+json"};
    EXPECT_EQ(request.headers, headers);
    EXPECT_EQ(request.userAgent, "WinHTTP Client/1.0");
    EXPECT_EQ(request.extraCaFile, "/extra.pem");
    EXPECT_EQ(request.timeouts.receiveMs, 3000);
    // The status code is not examined: a 404 with a JSON body reads like a 200.
    EXPECT_EQ(info.name, "VM1");
    EXPECT_EQ(info.status, kStatusNewer);
    EXPECT_EQ(info.downloadAddress, "https://h/f");
}

TEST(UpdateClient, CheckFailures) {
    // Whole at the buffer's bound, yet longer than the buffer: still no answer.
    const std::string bigJson = R"({"name":"big"})" + std::string(kAnswerBufferSize, ' ');
    struct Case {
        const char* what;
        std::string service;
        std::vector<ScriptedTransport::Answer> answers;
        size_t requests;
        std::string name;
        int status;
        std::string address;
    };
    // With no service configured nothing is sent, and the name reads NO_LINK_SERVER. A request
    // that was not sent reads the same way.
    const Case cases[] = {
        {"no service configured: nothing is sent", "", {}, 0, "NO_LINK_SERVER", 0, ""},
        {"not sent", "https://h/api/", {{HttpOutcome::NotSent, 0, ""}}, 1, "NO_LINK_SERVER", 0, ""},
        {"empty answer", "https://h/api/", {{HttpOutcome::Completed, 200, ""}}, 1, "", 0, ""},
        {"answer beyond the buffer",
         "https://h/api/",
         {{HttpOutcome::Completed, 200, bigJson}},
         1,
         "",
         0,
         ""},
        {"broken after a whole object",
         "https://h/api/",
         {{HttpOutcome::Failed, 200, R"({"name":"a"})"}},
         1,
         "",
         0,
         ""},
        {"plain http: the address is not used",
         "http://h/api/",
         {{HttpOutcome::Completed, 200, R"({"name":"a","path":"https://h/f"})"}},
         1,
         "a",
         7,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedTransport transport;
        transport.answers = c.answers;
        const UpdateClient client(transport, Config(c.service));
        HttpExchange exchange;
        const UpdateInfo info = client.CheckForUpdate("K", 1, true, nullptr, &exchange);
        EXPECT_EQ(transport.requests.size(), c.requests);
        EXPECT_EQ(info.name, c.name);
        EXPECT_EQ(info.status, c.status);
        EXPECT_EQ(info.downloadAddress, c.address);
    }
}

TEST(UpdateClient, SendHttpRequestNeverWritesPastTheBuffer) {
    ScriptedTransport transport;
    transport.answers.push_back({HttpOutcome::Completed, 200, std::string(100, 'x'), 7});
    transport.answers.push_back({HttpOutcome::NotSent, 0, ""});
    const UpdateClient client(transport, Config("https://h/api/"));

    // The answer buffer is the first 16 of 32 bytes filled with '#'. The last 16 act as a guard
    // that must stay untouched.
    std::vector<char> memory(32, '#');
    const std::span<char> answer(memory.data(), 16);
    // 100 bytes arrive in pieces of 7. Only 15 are kept so the 16th byte can hold the zero, and
    // truncated is set.
    HttpExchange exchange = client.SendHttpRequest("get", "https://h/x", nullptr, 0, answer);
    // The verb is upper-cased. A GET carries no body but still sends the two headers.
    EXPECT_EQ(transport.requests.back().method, "GET");
    EXPECT_EQ(transport.requests.back().headers.size(), 2u);
    EXPECT_TRUE(transport.bodies.back().empty());
    EXPECT_EQ(exchange.count, 15);
    EXPECT_TRUE(exchange.truncated);
    EXPECT_EQ(std::string(answer.data()), std::string(15, 'x'));
    EXPECT_EQ(std::string(memory.begin() + 16, memory.end()), std::string(16, '#'));

    // "NO_LINK_SERVER" is cut to the buffer too, and still ends in a zero byte.
    exchange = client.SendHttpRequest("POST", "https://h/x", "a", 1, answer.first(6));
    // A request that was not sent counts 0. The six-byte buffer holds the first five characters of
    // the message plus the zero.
    EXPECT_EQ(exchange.count, 0);
    EXPECT_EQ(std::string(answer.data()), "NO_LI");

    const size_t before = transport.requests.size();
    // A PUT, an empty address and a negative length are each refused with -1, before any request
    // reaches the transport.
    for (const auto& [verb, url, length] : {std::tuple{"PUT", "https://h/x", 0}, std::tuple{"GET", "", 0},
                                            std::tuple{"POST", "https://h/x", -1}}) {
        EXPECT_EQ(client.SendHttpRequest(verb, url, "", length, answer).count, -1) << verb << url << length;
    }
    EXPECT_EQ(transport.requests.size(), before);
}

TEST(UpdateClient, DownloadRefusesPlainHttpAndReportsOnce) {
    ScriptedTransport transport;
    const UpdateClient client(transport, Config("https://h/api/"));
    std::vector<std::pair<double, double>> reports;
    // An http download is refused without any request. The progress callback still gets exactly
    // one report, and its total is 0.
    const DownloadResult result =
        client.DownloadUpdateFile("http://h/f.bin", "/nonexistent/f.bin",
                                  [&](double total, double bytes) { reports.emplace_back(total, bytes); });
    EXPECT_FALSE(result.complete);
    EXPECT_TRUE(transport.requests.empty());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].first, 0.0);
}

}  // namespace
