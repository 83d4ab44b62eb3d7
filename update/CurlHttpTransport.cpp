/*
 * Carries out one HTTP or HTTPS request through libcurl on the calling thread and reports it as an
 * HttpResult. Perform checks the address, sets up an easy handle with certificate checks,
 * https-only redirects and the caller's headers and body. It then drives the handle through a
 * multi handle in a poll loop that checks the stop signal and the send or receive idle limit each
 * turn. Response bytes go to the sink through WriteBody, with the head handed over once; the sink
 * may decline and end the transfer.
 */
#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <chrono>
#include <mutex>

#include "base/CaseBlind.h"
#include "update/HttpTransport.h"

namespace update {
namespace {

using Clock = std::chrono::steady_clock;

void GlobalInit() {
    // call_once runs the process-wide libcurl setup once even when transports are made on several
    // threads.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Errors that mean the request never reached a server: the service counts as not reachable.
bool NeverSent(CURLcode code) {
    switch (code) {
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_URL_MALFORMAT:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SEND_ERROR:
            return true;
        default:
            return false;
    }
}

// State shared between Perform and libcurl's callbacks for one request; it lives on Perform's
// stack for the whole transfer.
struct Transfer {
    CURL* easy = nullptr;
    IHttpSink* sink = nullptr;
    const std::string* caFile = nullptr;
    std::string caError;
    bool headDelivered = false;
    bool refused = false;

    // Runs once, at the first body bytes or after a finished transfer; a length of -1 from libcurl
    // means unknown and becomes nullopt. A refusal is kept, so later calls also return false.
    bool DeliverHead() {
        if (!headDelivered) {
            headDelivered = true;
            long status = 0;
            curl_off_t length = -1;
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
            curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
            refused = !sink->OnHead(
                status, length >= 0 ? std::optional<uint64_t>(static_cast<uint64_t>(length)) : std::nullopt);
        }
        return !refused;
    }
};

// libcurl passes an element size of 1, so the count named size is the byte count; returning
// CURL_WRITEFUNC_ERROR makes libcurl abort the transfer.
size_t WriteBody(char* data, size_t, size_t size, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    if (!transfer->DeliverHead()) {
        return CURL_WRITEFUNC_ERROR;
    }
    if (!transfer->sink->OnData({data, size})) {
        transfer->refused = true;
        return CURL_WRITEFUNC_ERROR;
    }
    return size;
}

// The extra authorities go into the store that already holds the system's, so both are trusted.
CURLcode AddAuthorities(CURL*, void* sslContext, void* user) {
    // Runs while libcurl sets up the TLS context; on failure caError holds the message, which
    // Perform reports in place of libcurl's text.
    auto* transfer = static_cast<Transfer*>(user);
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
    if (store == nullptr || X509_STORE_load_file(store, transfer->caFile->c_str()) != 1) {
        transfer->caError = "cannot read the trusted authorities in " + *transfer->caFile;
        return CURLE_SSL_CACERT_BADFILE;
    }
    return CURLE_OK;
}

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

class CurlHttpTransport : public IHttpTransport {
  public:
    CurlHttpTransport() { GlobalInit(); }
    HttpResult Perform(const HttpRequest& request, IHttpSink& sink, StopSignal* stop) override;
};

HttpResult CurlHttpTransport::Perform(const HttpRequest& request, IHttpSink& sink, StopSignal* stop) {
    HttpResult result;
    const bool https = base::StartsWithNoCase(request.url, "https://");
    if (!https && (request.httpsOnly || !base::StartsWithNoCase(request.url, "http://"))) {
        result.error = request.httpsOnly ? "only https addresses are accepted: " + request.url
                                         : "not an http or https address: " + request.url;
        return result;
    }
    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
    if (!easy || !multi) {
        result.error = "cannot start an HTTP session";
        return result;
    }
    Transfer transfer;
    transfer.easy = easy.get();
    transfer.sink = &sink;
    transfer.caFile = &request.extraCaFile;
    char errorText[CURL_ERROR_SIZE] = {};

    CURL* e = easy.get();
    curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errorText);
    // Keeps libcurl from using signals, which are not safe while other threads run.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, request.httpsOnly ? "https" : "http,https");
    // A redirect only ever leads to https. The service takes its request as a POST wherever it is sent
    // on to, so libcurl must not turn it into a GET (which 301, 302 and 303 would otherwise do).
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(e, CURLOPT_POSTREDIR, static_cast<long>(CURL_REDIR_POST_ALL));
    curl_easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_BUFFERSIZE, 64L * 1024L);
    // A negative limit is clamped to 0, which libcurl takes as its default connect time-out.
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(std::max(0, request.timeouts.connectMs)));
    if (!request.userAgent.empty()) {
        curl_easy_setopt(e, CURLOPT_USERAGENT, request.userAgent.c_str());
    }
    if (!request.extraCaFile.empty()) {
        curl_easy_setopt(e, CURLOPT_SSL_CTX_FUNCTION, &AddAuthorities);
        curl_easy_setopt(e, CURLOPT_SSL_CTX_DATA, &transfer);
    }

    std::unique_ptr<curl_slist, ListDeleter> headers;
    auto addHeader = [&headers](const std::string& line) {
        headers.reset(curl_slist_append(headers.release(), line.c_str()));
    };
    bool haveExpect = false;
    for (const std::string& line : request.headers) {
        addHeader(line);
        haveExpect = haveExpect || base::StartsWithNoCase(line, "Expect:");
    }
    if (!haveExpect) {
        addHeader("Expect:");  // the body goes out with the request, never after an interim answer
    }
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());

    // HEAD asks for no body; a GET without a body is a plain GET; any other method sends
    // request.body as POST data and, unless it is POST, names itself, so a PUT goes as PUT with
    // the body.
    if (request.method == "HEAD") {
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else if (request.method == "GET" && request.body.empty()) {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    } else {
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        // libcurl does not copy POSTFIELDS, so request.body must stay unchanged until Perform
        // returns.
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, request.body.data());
        if (request.method != "POST") {
            curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        }
    }
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &WriteBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &transfer);

    CURLM* m = multi.get();
    // The subscriber wakes curl_multi_poll, so a stop is seen at once rather than after up to a
    // second.
    const int waker = stop != nullptr ? stop->Subscribe([m] { curl_multi_wakeup(m); }) : 0;
    curl_multi_add_handle(m, e);

    CURLcode code = CURLE_OK;
    bool finished = false;
    bool stopped = false;
    bool timedOut = false;
    auto lastProgress = Clock::now();
    curl_off_t lastCount = -1;
    for (;;) {
        if (stop != nullptr && stop->Requested()) {
            stopped = true;
            break;
        }
        int running = 0;
        // A failure of the multi handle itself becomes CURLE_FAILED_INIT, which is classified as
        // Failed.
        if (curl_multi_perform(m, &running) != CURLM_OK) {
            code = CURLE_FAILED_INIT;
            break;
        }
        if (running == 0) {
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(m, &left)) {
                if (message->msg == CURLMSG_DONE) {
                    code = message->data.result;
                }
            }
            finished = true;
            break;
        }
        // The idle limits count from the moment the request is about to go out; before that the
        // connect time-out applies.
        curl_off_t pretransfer = 0;
        curl_off_t sent = 0;
        curl_off_t received = 0;
        curl_off_t headerBytes = 0;
        long headerSize = 0;
        curl_easy_getinfo(e, CURLINFO_PRETRANSFER_TIME_T, &pretransfer);
        curl_easy_getinfo(e, CURLINFO_SIZE_UPLOAD_T, &sent);
        curl_easy_getinfo(e, CURLINFO_SIZE_DOWNLOAD_T, &received);
        curl_easy_getinfo(e, CURLINFO_HEADER_SIZE, &headerSize);
        headerBytes = headerSize;
        const auto now = Clock::now();
        const curl_off_t count = sent + received + headerBytes;
        // Until libcurl is about to send, pretransfer is 0, lastCount stays -1 and the idle clock
        // resets every turn, so only the connect time-out applies; afterwards any change in the
        // byte count resets it.
        if (pretransfer == 0 || count != lastCount) {
            lastCount = pretransfer == 0 ? -1 : count;
            lastProgress = now;
        }
        // The send limit holds while the body is still going out, the receive limit after; with an
        // empty body only receiveMs applies.
        const bool bodySent = sent >= static_cast<curl_off_t>(request.body.size());
        const int limit = bodySent ? request.timeouts.receiveMs : request.timeouts.sendMs;
        int waitMs = 1000;
        if (limit > 0) {
            const auto idle =
                std::chrono::duration_cast<std::chrono::milliseconds>(now - lastProgress).count();
            if (idle >= limit) {
                timedOut = true;
                break;
            }
            // The wait never passes the time left: limit 5000 and idle 4200 give a poll of 800 ms.
            waitMs = static_cast<int>(std::min<long long>(waitMs, limit - idle));
        }
        curl_multi_poll(m, nullptr, 0, waitMs, nullptr);
    }
    // Unsubscribed before the multi handle is cleaned up on return, as the subscriber calls
    // curl_multi_wakeup on it.
    if (stop != nullptr) {
        stop->Unsubscribe(waker);
    }
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &result.status);
    curl_off_t pretransfer = 0;
    curl_easy_getinfo(e, CURLINFO_PRETRANSFER_TIME_T, &pretransfer);
    curl_multi_remove_handle(m, e);

    if (stopped) {
        result.outcome = HttpOutcome::Stopped;
        result.error = "stopped";
    } else if (timedOut) {
        result.outcome = HttpOutcome::TimedOut;
        result.error = "the server stopped answering (time-out)";
    } else if (finished && code == CURLE_OK) {
        // A finished transfer with an empty body never called WriteBody, so the head is handed
        // over here, e.g. for HEAD or a 204; the sink can still decline it.
        result.outcome = transfer.DeliverHead() ? HttpOutcome::Completed : HttpOutcome::Refused;
        if (result.outcome == HttpOutcome::Refused) {
            result.error = "answer declined";
        }
    } else if (transfer.refused) {
        result.outcome = HttpOutcome::Refused;
        result.error = "answer declined";
    } else {
        // A libcurl time-out before the request was about to go out is the connect time-out and
        // counts as never sent. The message prefers caError, then libcurl's buffer, then the
        // code's generic text.
        const bool neverSent = NeverSent(code) || (code == CURLE_OPERATION_TIMEDOUT && pretransfer == 0);
        result.outcome = neverSent ? HttpOutcome::NotSent : HttpOutcome::Failed;
        result.error = !transfer.caError.empty() ? transfer.caError
                       : errorText[0] != '\0'    ? std::string(errorText)
                                                 : std::string(curl_easy_strerror(code));
    }
    return result;
}

}  // namespace

// Each call makes a separate transport; its constructor runs GlobalInit.
std::unique_ptr<IHttpTransport> MakeCurlHttpTransport() {
    return std::make_unique<CurlHttpTransport>();
}

}  // namespace update
