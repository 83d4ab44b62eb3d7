/*
 * Implements the update client on top of an IHttpTransport. CheckForUpdate posts a form body
 * through SendHttpRequest and parses the answer, and DownloadUpdateFile fetches a file. Each
 * exchange hands the transport a sink: AnswerSink collects a bounded, zero-terminated answer,
 * HeadSink keeps the status and length of a HEAD request, and DownloadSink streams a GET body into
 * a temporary file. A download sends HEAD and then GET with the same request, so a length
 * announced by HEAD can be checked against the GET's.
 */
#include "update/UpdateClient.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <utility>
#include <vector>

#include "base/CaseBlind.h"
#include "platform/FileIo.h"

namespace update {
namespace {

bool IsSuccess(long status) {
    return status >= 200 && status < 300;
}

class AnswerSink : public IHttpSink {
  public:
    explicit AnswerSink(std::span<char> buffer) : buffer_(buffer) {}

    bool OnHead(long, std::optional<uint64_t>) override { return true; }
    bool OnData(std::span<const char> data) override {
        // One byte is kept for the terminator, and the buffer is never empty here because
        // SendHttpRequest refuses an empty span. For a 10-byte buffer already holding 7 bytes,
        // room is 2, so a 5-byte piece copies 2 bytes and marks the answer truncated.
        const size_t room = buffer_.size() - 1 - used_;
        const size_t n = std::min(room, data.size());
        std::memcpy(buffer_.data() + used_, data.data(), n);
        used_ += n;
        buffer_[used_] = '\0';
        if (data.size() > room) {
            truncated_ = true;
            return false;
        }
        return true;
    }

    size_t Used() const { return used_; }
    bool Truncated() const { return truncated_; }

  private:
    std::span<char> buffer_;
    size_t used_ = 0;
    bool truncated_ = false;
};

class HeadSink : public IHttpSink {
  public:
    bool OnHead(long status, std::optional<uint64_t> length) override {
        status_ = status;
        length_ = length;
        return true;
    }
    bool OnData(std::span<const char>) override { return true; }

    // The announced length, when the answer was a success that announced one.
    std::optional<uint64_t> Total() const { return IsSuccess(status_) ? length_ : std::nullopt; }

  private:
    long status_ = 0;
    std::optional<uint64_t> length_;
};

// Writes the body into a temporary file beside the target and reports progress; one instance per
// download. Every path out of a download goes through Fail or Finish, which report exactly once.
class DownloadSink : public IHttpSink {
  public:
    DownloadSink(const std::string& target, std::optional<uint64_t> total, const DownloadProgress& progress)
        : target_(target), total_(total), progress_(progress) {}
    // Closes and removes any temporary file still held, so a sink destroyed without Fail or Finish
    // leaves nothing beside the target.
    ~DownloadSink() override { Discard(); }

    bool OnHead(long status, std::optional<uint64_t> length) override {
        if (!IsSuccess(status)) {
            error_ = "the server answered with status " + std::to_string(status);
            return false;
        }
        // A length from HEAD is kept as the expected total; the GET's own announcement is used
        // only when HEAD gave none.
        if (!total_) {
            total_ = length;
        }
        if (!total_) {
            error_ = "the server announced no length for the file, so a complete download cannot be told";
            return false;
        }
        // When both requests announced a length they must agree: HEAD 5000 followed by GET 4999
        // ends the exchange.
        if (length && *length != *total_) {
            error_ = "the server announced " + std::to_string(*length) + " bytes, but " +
                     std::to_string(*total_) + " before";
            return false;
        }
        if (*total_ == 0) {
            error_ = "the file is empty";
            return false;
        }
        // Progress is reported about every 1% of the file. 250000 bytes gives pieces of 2500, so a
        // 16384-byte chunk takes seven writes with a report after each; files under 200 bytes use
        // pieces of 1.
        piece_ = std::max<uint64_t>(1, *total_ / 100);
        return CreateTemporaryFile();
    }

    bool OnData(std::span<const char> data) override {
        // Compared with the remaining room rather than with bytes_ + size, so the sum cannot
        // overflow. total_ is set, since data follows only an OnHead that returned true.
        if (data.size() > *total_ - bytes_) {
            error_ = "the server sent more than the " + std::to_string(*total_) + " bytes it announced";
            return false;
        }
        while (!data.empty()) {
            const size_t n = static_cast<size_t>(std::min<uint64_t>(piece_, data.size()));
            if (std::fwrite(data.data(), 1, n, file_) != n) {
                error_ = "cannot write " + temporary_ + ": " + std::strerror(errno);
                return false;
            }
            bytes_ += n;
            data = data.subspan(n);
            // There is no report at the last byte here. The report with bytes equal to total comes
            // from Finish after the rename, so a listener never sees completion before the file is
            // in place.
            if (bytes_ < *total_ && progress_) {
                progress_(static_cast<double>(*total_), static_cast<double>(bytes_));
            }
        }
        return true;
    }

    DownloadResult Fail(const std::string& why) {
        Discard();
        if (progress_) {
            progress_(0.0, static_cast<double>(bytes_));
        }
        // An error the sink recorded itself, such as a refused status, is preferred over the
        // transport's description.
        return {false, bytes_, error_.empty() ? why : error_};
    }

    DownloadResult Finish() {
        // Checks the byte count itself rather than relying on the outcome: 900 of 1000 bytes fails
        // here with this message.
        if (!total_ || bytes_ != *total_) {
            return Fail("the download ended after " + std::to_string(bytes_) + " of " +
                        std::to_string(total_.value_or(0)) + " bytes");
        }
        // On disk before it takes the target's name, so a power loss never leaves a target that is cut
        // short or empty.
        std::FILE* file = std::exchange(file_, nullptr);
        // Flush and close both run before either result is judged, so the handle is released even
        // when flushing fails.
        const bool flushed = fileio::FlushToDisk(file);
        if (std::fclose(file) != 0 || !flushed) {
            return Fail("cannot write " + temporary_ + ": " + std::strerror(errno));
        }
        if (!fileio::RenameDurably(temporary_, target_)) {
            return Fail("cannot rename the download to " + target_ + ": " + std::strerror(errno));
        }
        temporary_.clear();
        if (progress_) {
            progress_(static_cast<double>(*total_), static_cast<double>(bytes_));
        }
        return {true, bytes_, {}};
    }

  private:
    bool CreateTemporaryFile() {
        const std::filesystem::path target(target_);
        std::random_device random;
        // Up to 16 random names are tried. Only a name collision moves on to the next attempt; any
        // other error ends at once.
        for (int attempt = 0; attempt < 16; ++attempt) {
            char suffix[16];
            std::snprintf(suffix, sizeof suffix, ".%08x", static_cast<unsigned>(random()));
            // Builds a hidden name in the target's own directory, so the rename stays within one
            // file system, e.g. .update.bin.0000002a.part.
            const std::string name = "." + target.filename().string() + suffix + ".part";
            const std::string path = (target.parent_path() / name).string();
            // "x": never reuses a file that is already there.
            file_ = std::fopen(path.c_str(), "wbx");
            if (file_ != nullptr) {
                temporary_ = path;
                return true;
            }
            if (errno != EEXIST) {
                error_ = "cannot create a file beside " + target_ + ": " + std::strerror(errno);
                return false;
            }
        }
        error_ = "cannot create a file beside " + target_;
        return false;
    }

    void Discard() {
        if (file_ != nullptr) {
            std::fclose(file_);
            file_ = nullptr;
        }
        if (!temporary_.empty()) {
            std::remove(temporary_.c_str());
            temporary_.clear();
        }
    }

    std::string target_;
    std::optional<uint64_t> total_;
    // A reference to the caller's callback, so the sink must not outlive the DownloadProgress
    // passed in.
    const DownloadProgress& progress_;
    uint64_t piece_ = 1;
    uint64_t bytes_ = 0;
    std::FILE* file_ = nullptr;
    std::string temporary_;
    std::string error_;
};

}  // namespace

UpdateClient::UpdateClient(IHttpTransport& transport, UpdateClientConfig config)
    : transport_(transport), config_(std::move(config)) {}

HttpExchange UpdateClient::SendHttpRequest(std::string_view verb, const std::string& url, const char* body,
                                           int bodyLength, std::span<char> answer, StopSignal* stop) const {
    HttpExchange exchange;
    std::string method(verb);
    // Upper-cases ASCII letters only, so post and Post are both accepted as POST.
    for (char& c : method) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    if (url.empty() || (method != "GET" && method != "POST") || answer.empty() || bodyLength < 0 ||
        (bodyLength > 0 && body == nullptr)) {
        exchange.count = -1;
        exchange.error = "bad request arguments";
        return exchange;
    }
    HttpRequest request;
    request.method = method;
    request.url = url;
    // The service's header block as proper lines. The body's length is left to the transport: a length
    // set by hand would also go out with a request that is sent on without the body.
    request.headers = {std::string(kContentTypeHeader), std::string(kAcceptHeader)};
    request.body = std::string_view(body != nullptr ? body : "", static_cast<size_t>(bodyLength));
    request.userAgent = kUserAgent;
    request.timeouts = config_.requestTimeouts;
    request.extraCaFile = config_.extraCaFile;
    // The service address may be plain http; in that case CheckForUpdate drops the download
    // address instead.
    request.httpsOnly = false;

    AnswerSink sink(answer);
    // Terminated before the exchange, so a failure before any data leaves an empty string rather
    // than old buffer contents.
    answer[0] = '\0';
    const HttpResult result = transport_.Perform(request, sink, stop);
    exchange.outcome = result.outcome;
    exchange.status = result.status;
    exchange.error = result.error;
    exchange.truncated = sink.Truncated();
    if (exchange.truncated) {
        // Truncation wins over the transport's error, because the sink itself ended the exchange.
        exchange.error = "the answer is larger than " + std::to_string(answer.size() - 1) + " bytes";
    }
    if (result.outcome == HttpOutcome::NotSent) {
        // Clipped to the buffer: a 6-byte buffer holds NO_LI and the terminator.
        const size_t n = std::min(kNoLinkServer.size(), answer.size() - 1);
        std::memcpy(answer.data(), kNoLinkServer.data(), n);
        answer[n] = '\0';
        exchange.count = 0;
        return exchange;
    }
    exchange.count = static_cast<int>(sink.Used());
    return exchange;
}

UpdateInfo UpdateClient::CheckForUpdate(std::string_view appKey, int currentVersion, bool hexadecimal,
                                        StopSignal* stop, HttpExchange* exchange) const {
    UpdateInfo info;
    HttpExchange local;
    HttpExchange& ex = exchange != nullptr ? *exchange : local;
    if (config_.serviceUrl.empty()) {
        ex = HttpExchange{};
        ex.error = "no update service is configured";
        info.name = kNoLinkServer;
        return info;
    }
    const std::string body = BuildUpdateRequestBody(appKey, currentVersion, hexadecimal);
    std::vector<char> buffer(kAnswerBufferSize, '\0');
    // serviceUrl ends in '/', so the request goes to its updates path. The size includes the
    // body's zero byte.
    ex = SendHttpRequest("POST", config_.serviceUrl + "updates", body.data(), static_cast<int>(body.size()),
                         buffer, stop);
    // A count of 0 means either the request was not sent, giving NO_LINK_SERVER, or the answer was
    // empty, giving an empty name.
    if (ex.count == 0) {
        info.name = buffer.data();
    }
    // Only a whole answer is read: a cut-off one could still parse and would then mislead.
    if (ex.outcome == HttpOutcome::Completed && !ex.truncated) {
        // When the answer does not parse, info keeps status 0 and the name set above.
        ParseUpdateAnswer(std::string_view(buffer.data(), static_cast<size_t>(std::max(ex.count, 0))),
                          currentVersion, hexadecimal, info);
    }
    // An answer that came in clear text may have been altered on the way: its address is not used.
    if (!base::StartsWithNoCase(config_.serviceUrl, "https://")) {
        info.downloadAddress.clear();
    }
    return info;
}

DownloadResult UpdateClient::DownloadUpdateFile(const std::string& url, const std::string& localPath,
                                                const DownloadProgress& progress, StopSignal* stop) const {
    auto fail = [&](const std::string& why) {
        if (progress) {
            progress(0.0, 0.0);
        }
        return DownloadResult{false, 0, why};
    };
    // Checked before any request, ignoring case; httpsOnly also keeps redirects on https.
    if (!base::StartsWithNoCase(url, "https://")) {
        return fail("only https downloads are accepted: " + url);
    }
    if (localPath.empty()) {
        return fail("no file to download to");
    }
    HttpRequest request;
    request.url = url;
    request.headers = {"Pragma: no-cache", "Cache-Control: no-cache"};
    request.timeouts = config_.downloadTimeouts;
    request.extraCaFile = config_.extraCaFile;
    request.httpsOnly = true;

    request.method = "HEAD";
    HeadSink head;
    const HttpResult headResult = transport_.Perform(request, head, stop);
    // Only these outcomes stop at HEAD. A failed or refused HEAD still goes on to the GET, which
    // then takes its length from its own answer.
    if (headResult.outcome == HttpOutcome::NotSent || headResult.outcome == HttpOutcome::Stopped ||
        headResult.outcome == HttpOutcome::TimedOut) {
        return fail(headResult.error);
    }

    request.method = "GET";
    // head.Total() is nullopt unless HEAD succeeded with a length, which leaves DownloadSink to
    // use the GET's.
    DownloadSink sink(localPath, head.Total(), progress);
    const HttpResult getResult = transport_.Perform(request, sink, stop);
    if (getResult.outcome != HttpOutcome::Completed) {
        return sink.Fail(getResult.error);
    }
    return sink.Finish();
}

}  // namespace update
