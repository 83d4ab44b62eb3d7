#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "update/StopSignal.h"

namespace update {

// Idle limits in milliseconds; 0 waits without limit. Send and receive limit the time without any
// progress in that direction, as the service's client settings define them.
struct HttpTimeouts {
    int connectMs = 60000;
    int sendMs = 30000;
    int receiveMs = 30000;
};

struct HttpRequest {
    std::string method;  // "GET", "POST" or "HEAD"
    std::string url;
    std::vector<std::string> headers;  // whole header lines, sent as written; never Content-Length
    std::string_view body;             // sent when not empty (a GET may carry one too), with its length
    std::string userAgent;             // empty: no User-Agent line
    HttpTimeouts timeouts;
    std::string extraCaFile;  // PEM authorities trusted besides the system's store
    bool httpsOnly = true;    // refuse a plain http address; a redirect leads to https only in any case
};

enum class HttpOutcome {
    Completed,  // the whole answer arrived
    NotSent,    // no connection, refused certificate, bad address: the request never went out
    Failed,     // the exchange broke after the request went out
    TimedOut,   // no progress within a time-out after the request went out
    Stopped,    // the stop signal ended it
    Refused,    // the sink declined the answer
};

struct HttpResult {
    HttpOutcome outcome = HttpOutcome::NotSent;
    long status = 0;
    std::string error;  // why it did not complete, for messages
};

// Receives the final answer of one exchange (after redirects).
class IHttpSink {
  public:
    virtual ~IHttpSink() = default;
    // Once, before any data: the status and the announced length (nullopt: none). False ends it.
    virtual bool OnHead(long status, std::optional<uint64_t> contentLength) = 0;
    // Each piece of the body as it arrives. False ends the exchange.
    virtual bool OnData(std::span<const char> data) = 0;
};

// The HTTP seam of the update client: libcurl in the program, fakes in tests.
class IHttpTransport {
  public:
    virtual ~IHttpTransport() = default;
    // Blocks for the whole exchange; `stop` (may be null) ends it within a few milliseconds.
    virtual HttpResult Perform(const HttpRequest& request, IHttpSink& sink, StopSignal* stop) = 0;
};

// Certificates and host names are always verified; the standard proxy environment variables apply.
std::unique_ptr<IHttpTransport> MakeCurlHttpTransport();

}  // namespace update
