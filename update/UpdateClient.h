#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "update/HttpTransport.h"
#include "update/UpdateAnswer.h"
#include "update/UpdateProducts.h"

namespace update {

inline constexpr size_t kAnswerBufferSize = 102400;

// What the service expects of every request of the client.
inline constexpr std::string_view kUserAgent = "WinHTTP Client/1.0";
inline constexpr std::string_view kContentTypeHeader = "Content-Type: application/x-www-form-urlencoded";
inline constexpr std::string_view kAcceptHeader = "Accept:application/prs.Vardo.v1+json";

struct UpdateClientConfig {
    std::string serviceUrl;  // base address ending in '/'; empty: no service, nothing is sent
    std::string extraCaFile;
    HttpTimeouts requestTimeouts;
    HttpTimeouts downloadTimeouts;
};

// How one request went, beyond the byte count.
struct HttpExchange {
    int count = 0;  // answer bytes placed in the buffer; -1 when the arguments were refused
    HttpOutcome outcome = HttpOutcome::NotSent;
    bool truncated = false;  // the answer did not fit: reading stopped at the buffer's end
    long status = 0;
    std::string error;
};

// total 0 means the download failed; it comes exactly once, as does the final total == bytes so far.
using DownloadProgress = std::function<void(double total, double bytesSoFar)>;

struct DownloadResult {
    bool complete = false;  // the whole file is at the local path
    uint64_t bytes = 0;
    std::string error;
};

class UpdateClient {
  public:
    UpdateClient(IHttpTransport& transport, UpdateClientConfig config);

    // One request to "<service>updates". Without a service, or when the request could not be sent, the
    // name is "NO_LINK_SERVER". Over a plain-http service the download address is never taken.
    UpdateInfo CheckForUpdate(std::string_view appKey, int currentVersion, bool hexadecimal,
                              StopSignal* stop = nullptr, HttpExchange* exchange = nullptr) const;

    // verb "GET" or "POST" (any case). The answer stays zero-terminated: at most answer.size() - 1
    // bytes are placed. When the request could not be sent the buffer starts with "NO_LINK_SERVER"
    // and the count is 0.
    HttpExchange SendHttpRequest(std::string_view verb, const std::string& url, const char* body,
                                 int bodyLength, std::span<char> answer, StopSignal* stop = nullptr) const;

    // Fetches an https address into a temporary file beside `localPath` and renames it there only once
    // every announced byte arrived; on failure the temporary file is removed and `localPath` is
    // untouched. The final progress report comes after the rename.
    DownloadResult DownloadUpdateFile(const std::string& url, const std::string& localPath,
                                      const DownloadProgress& progress, StopSignal* stop = nullptr) const;

    const UpdateClientConfig& Config() const { return config_; }

  private:
    IHttpTransport& transport_;
    UpdateClientConfig config_;
};

}  // namespace update
