// A small HTTPS server on loopback for the update client's tests and benchmarks: certificates made at
// run time, one connection at a time, every request kept byte for byte.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace testtls {

using KeyPtr = std::shared_ptr<EVP_PKEY>;
using CertPtr = std::shared_ptr<X509>;

// A certificate paired with the private key whose public half it carries; Issue returns one, and
// TlsServer loads both into its TLS context.
struct Identity {
    CertPtr cert;
    KeyPtr key;
};

// Makes a fresh P-256 key. The shared pointer frees it with EVP_PKEY_free when the last copy goes,
// and a failed generation throws instead of returning null.
inline KeyPtr NewKey() {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    if (key == nullptr) {
        throw std::runtime_error("cannot make a key");
    }
    return KeyPtr(key, &EVP_PKEY_free);
}

// Builds one extension from its config-file text form and appends it to the end of the
// certificate's list. The context names the issuer, so entries such as the authority key
// identifier can be taken from it. A value OpenSSL cannot parse throws.
inline void AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (ext == nullptr) {
        throw std::runtime_error("bad certificate extension");
    }
    // X509_add_ext stores its own copy, so the local extension is freed right after.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// Renders the certificate as PEM through a memory BIO. The string copies the BIO's buffer before
// the BIO is freed at the end of the scope.
inline std::string CertPem(X509* cert) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
    PEM_write_bio_X509(bio.get(), cert);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<size_t>(size));
}

// An authority made for one run, and the server certificates it signs.
class TestAuthority {
  public:
    // A self-signed root: the subject is its own issuer, and the same key goes into the
    // certificate and signs it. All extensions are added before X509_sign, because the signature
    // covers them.
    TestAuthority() : key_(NewKey()) {
        cert_ = NewCert("MouseSorvek test authority", key_, nullptr, key_);
        // Marking it a CA with certificate-signing usage lets a verifying client accept chains
        // that end at this certificate.
        AddExtension(cert_.get(), cert_.get(), NID_basic_constraints, "critical,CA:TRUE");
        AddExtension(cert_.get(), cert_.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
        // The hash-based subject key identifier is what the keyid:always authority identifier of
        // each issued certificate copies.
        AddExtension(cert_.get(), cert_.get(), NID_subject_key_identifier, "hash");
        X509_sign(cert_.get(), key_.get(), EVP_sha256());
    }

    // `names` as in subjectAltName: "IP:127.0.0.1,DNS:localhost".
    Identity Issue(const std::string& names) const {
        // Each issued identity gets its own new key. The certificate carries that key's public
        // half and is signed with the authority's key.
        Identity identity{nullptr, NewKey()};
        identity.cert = NewCert("server", identity.key, cert_.get(), key_);
        // CA:FALSE and serverAuth limit the leaf to use as a TLS server certificate. The names
        // become subjectAltName entries, which the client matches against the host it connected
        // to.
        AddExtension(identity.cert.get(), cert_.get(), NID_basic_constraints, "critical,CA:FALSE");
        AddExtension(identity.cert.get(), cert_.get(), NID_subject_alt_name, names.c_str());
        AddExtension(identity.cert.get(), cert_.get(), NID_ext_key_usage, "serverAuth");
        // keyid:always makes building this extension fail, and AddExtension throw, if the issuer
        // has no subject key identifier; the constructor adds one.
        AddExtension(identity.cert.get(), cert_.get(), NID_authority_key_identifier, "keyid:always");
        X509_sign(identity.cert.get(), key_.get(), EVP_sha256());
        return identity;
    }

    // Writes the authority certificate, without its key, so a client can use it as its trust
    // anchor. The temporary stream is flushed and closed at the end of the statement.
    void WritePem(const std::string& path) const { std::ofstream(path) << CertPem(cert_.get()); }

  private:
    // Fills in the fields shared by the root and the issued certificates, leaving extensions and
    // the signature to the caller. Serials come from one process-wide atomic counter, so every
    // certificate made in a run gets a distinct number, even across threads.
    static CertPtr NewCert(const char* commonName, const KeyPtr& key, X509* issuer, const KeyPtr&) {
        static std::atomic<long> serial{1};
        CertPtr cert(X509_new(), &X509_free);
        // Version value 2 means X.509 v3, which extensions need.
        X509_set_version(cert.get(), 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial++);
        // Valid from an hour in the past to a day ahead, so the certificate counts as valid from
        // the moment it is made, even with small clock differences.
        X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
        X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
        X509_set_pubkey(cert.get(), key.get());
        X509_NAME* name = X509_get_subject_name(cert.get());
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
        // With no issuer, the subject name doubles as the issuer name, which makes the root
        // self-signed. Otherwise the issuer's subject becomes this issuer name, so the chain links
        // by name.
        X509_set_issuer_name(cert.get(), issuer != nullptr ? X509_get_subject_name(issuer) : name);
        return cert;
    }

    KeyPtr key_;
    CertPtr cert_;
};

// One request as ReadRequest built it. Method and target come from the request line, and body is
// everything after the blank line.
struct Request {
    std::string raw;  // head and body exactly as received
    std::string method;
    std::string target;
    std::string body;
};

// What the handler wants sent back. The defaults give a plain 200 with a correct Content-Length;
// the other fields produce wrong lengths, delays or stalls on purpose.
struct Reply {
    Reply() = default;
    Reply(int status_, std::string body_, bool announceLength_ = true)
        : status(status_), body(std::move(body_)), announceLength(announceLength_) {}

    int status = 200;
    std::string body;
    bool announceLength = true;               // else the end of the body is the end of the connection
    std::optional<uint64_t> announcedLength;  // announce this instead of the body's size
    int delayMs = 0;                          // before the answer
    size_t stallAfter = std::string::npos;    // send this much of the body, then wait for the client to leave
    std::vector<std::string> headers;         // further header lines, e.g. "Location: ..."
};

// Owns a loopback listening socket and one background thread that serves connections strictly one
// after another. Each request is stored under mutex_ before the handler runs, so Requests() on the
// test thread can see it. The destructor stops and joins the thread before it closes anything the
// thread uses.
class TlsServer {
  public:
    using Handler = std::function<Reply(const Request&)>;

    TlsServer(const Identity& identity, Handler handler) : handler_(std::move(handler)) {
        std::signal(SIGPIPE, SIG_IGN);  // a client that leaves early must not end the process
        ctx_ = SSL_CTX_new(TLS_server_method());
        if (ctx_ == nullptr || SSL_CTX_use_certificate(ctx_, identity.cert.get()) != 1 ||
            SSL_CTX_use_PrivateKey(ctx_, identity.key.get()) != 1) {
            throw std::runtime_error("cannot set up the server's TLS");
        }
        listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Port 0 in the zeroed address lets the kernel choose a free port; getsockname then reads
        // back which one it chose.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The listen_ < 0 test comes first, so a failed socket call never reaches bind.
        if (listen_ < 0 || ::bind(listen_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listen_, 8) != 0 ||
            ::getsockname(listen_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("cannot listen on loopback");
        }
        port_ = ntohs(address.sin_port);
        // The thread starts last, after every member it reads is set. A throw above therefore
        // always happens before any thread exists.
        thread_ = std::thread([this] { Serve(); });
    }

    // Stop is signalled first, and the thread is joined before the socket and the context are
    // released, because Serve and Handle keep using both.
    ~TlsServer() {
        stopping_ = true;
        thread_.join();
        ::close(listen_);
        SSL_CTX_free(ctx_);
    }

    TlsServer(const TlsServer&) = delete;
    TlsServer& operator=(const TlsServer&) = delete;

    int Port() const { return port_; }
    std::string Url(const std::string& path) const {
        return "https://127.0.0.1:" + std::to_string(port_) + path;
    }
    std::vector<Request> Requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    int Connections() const { return connections_; }  // every accepted one, whether TLS came up or not

  private:
    // Waits until the socket is readable or the server stops; false when stopping.
    bool WaitReadable(int fd, int timeoutMs) const {
        // The deadline bounds the wait even if stopping_ never turns true. Each poll lasts at most
        // 10 ms, so a stop is noticed quickly; a 60000 ms timeout means up to about 6000 polls.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!stopping_) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 10) > 0) {
                return true;
            }
            if (std::chrono::steady_clock::now() >= end) {
                return false;
            }
        }
        return false;
    }

    // Accepts and handles one connection at a time on this thread, so a second client waits in the
    // backlog of 8 until the first is closed. Polling for 10 ms instead of blocking in accept lets
    // the loop notice stopping_.
    void Serve() {
        while (!stopping_) {
            pollfd p{listen_, POLLIN, 0};
            if (::poll(&p, 1, 10) <= 0) {
                continue;
            }
            const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                Handle(fd);
                ::close(fd);
            }
        }
    }

    void Handle(int fd) {
        // Five-second send and receive timeouts keep a silent client from holding the server
        // thread, and with it the destructor's join, indefinitely.
        timeval timeout{5, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
        std::unique_ptr<SSL, decltype(&SSL_free)> ssl(SSL_new(ctx_), &SSL_free);
        SSL_set_fd(ssl.get(), fd);
        // Counted before the handshake, so a client that rejects the certificate still shows up in
        // Connections().
        ++connections_;
        if (SSL_accept(ssl.get()) != 1) {
            // Clearing the error queue keeps a failed connection's errors from reaching later
            // OpenSSL calls on this thread.
            ERR_clear_error();
            return;
        }
        auto request = ReadRequest(ssl.get());
        if (!request) {
            ERR_clear_error();
            return;
        }
        {
            std::lock_guard lock(mutex_);
            // Stored before the handler runs and before any reply byte is sent, so a test sees the
            // request even when the reply is delayed or stalled.
            requests_.push_back(*request);
        }
        const Reply reply = handler_(*request);
        // Sleeps in 5 ms steps so a stopping server stops waiting. For example, delayMs 12 sleeps
        // three times, 15 ms in all.
        for (int waited = 0; waited < reply.delayMs && !stopping_; waited += 5) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " Answer\r\nConnection: close\r\n";
        if (reply.announceLength) {
            // announcedLength can differ from the real body size, to test how the client handles a
            // length that does not match.
            head += "Content-Length: " + std::to_string(reply.announcedLength.value_or(reply.body.size())) +
                    "\r\n";
        }
        for (const std::string& line : reply.headers) {
            head += line + "\r\n";
        }
        head += "Content-Type: application/octet-stream\r\n\r\n";
        if (!WriteAll(ssl.get(), head)) {
            return;
        }
        // A HEAD reply keeps its headers, including the Content-Length of the full body, but sends
        // no body bytes.
        const bool headOnly = request->method == "HEAD";
        // With stallAfter left at npos, the min is the whole body. With stallAfter 100 on a
        // 1000-byte body, 100 bytes go out and the connection stalls.
        const size_t send = headOnly ? 0 : std::min(reply.stallAfter, reply.body.size());
        if (!WriteAll(ssl.get(), std::string_view(reply.body).substr(0, send))) {
            return;
        }
        if (!headOnly && reply.stallAfter != std::string::npos) {
            // Stalled: nothing more comes until the client gives up or the server stops.
            char byte;
            // Reads and discards whatever the client sends until it closes, a read fails or times
            // out, 60 s pass with no data, or the server stops.
            while (WaitReadable(fd, 60000) && SSL_read(ssl.get(), &byte, 1) > 0) {
            }
            ERR_clear_error();
            return;
        }
        // The TLS close is sent only on the complete path.
        SSL_shutdown(ssl.get());
        ERR_clear_error();
    }

    // Writes in chunks of at most 64 KiB, which keeps each length within an int, and advances by
    // what each call reports. Any failure, including the send timeout, returns false.
    bool WriteAll(SSL* ssl, std::string_view data) {
        while (!data.empty()) {
            const int n =
                SSL_write(ssl, data.data(), static_cast<int>(std::min<size_t>(data.size(), 1 << 16)));
            if (n <= 0) {
                ERR_clear_error();
                return false;
            }
            data.remove_prefix(static_cast<size_t>(n));
        }
        return true;
    }

    // Finds a header case-insensitively. A match must start right after a CRLF, so the request
    // line is never read as a header, and the name must be followed directly by a colon. Leading
    // spaces of the value are skipped, and the value runs to the next CRLF; for example,
    // "content-length: 12" yields "12".
    static std::optional<std::string> HeaderValue(const std::string& head, const std::string& name) {
        size_t at = 0;
        while ((at = head.find("\r\n", at)) != std::string::npos) {
            at += 2;
            // The strict > makes sure a character exists after the name for the colon check.
            if (head.size() - at > name.size() &&
                std::equal(name.begin(), name.end(), head.begin() + static_cast<long>(at),
                           [](char a, char b) { return std::tolower(a) == std::tolower(b); }) &&
                head[at + name.size()] == ':') {
                const size_t start = head.find_first_not_of(' ', at + name.size() + 1);
                return head.substr(start, head.find("\r\n", start) - start);
            }
        }
        return std::nullopt;
    }

    // Reads until the blank line that ends the head, then until Content-Length more bytes have
    // come; a closed or failed read in either phase drops the request. Bytes already read past the
    // head count toward the body: with headEnd 100 and length 10, it reads until raw holds 114
    // bytes.
    std::optional<Request> ReadRequest(SSL* ssl) {
        Request request;
        char buffer[4096];
        size_t headEnd = std::string::npos;
        while ((headEnd = request.raw.find("\r\n\r\n")) == std::string::npos) {
            const int n = SSL_read(ssl, buffer, sizeof buffer);
            // Gives up once more than 1 MiB has arrived without a blank line.
            if (n <= 0 || request.raw.size() > (1 << 20)) {
                return std::nullopt;
            }
            request.raw.append(buffer, static_cast<size_t>(n));
        }
        // headEnd + 2 keeps the CRLF of the last header line, so HeaderValue can find where that
        // value ends.
        const std::string head = request.raw.substr(0, headEnd + 2);
        // A request without Content-Length has an empty body.
        const size_t length = std::stoul(HeaderValue(head, "Content-Length").value_or("0"));
        while (request.raw.size() < headEnd + 4 + length) {
            const int n = SSL_read(ssl, buffer, sizeof buffer);
            if (n <= 0) {
                return std::nullopt;
            }
            request.raw.append(buffer, static_cast<size_t>(n));
        }
        // Any bytes past the declared length that came in the same read stay in body as well as in
        // raw.
        request.body = request.raw.substr(headEnd + 4);
        // The method runs up to the first space, and the target runs from there to the second
        // space of the request line.
        const size_t space = head.find(' ');
        request.method = head.substr(0, space);
        request.target = head.substr(space + 1, head.find(' ', space + 1) - space - 1);
        return request;
    }

    Handler handler_;
    SSL_CTX* ctx_ = nullptr;
    int listen_ = -1;
    int port_ = 0;
    // Set by the destructor and read by the server thread, hence atomic.
    std::atomic<bool> stopping_{false};
    std::atomic<int> connections_{0};
    // Guards requests_. It is mutable so the const Requests() can lock it.
    mutable std::mutex mutex_;
    std::vector<Request> requests_;
    std::thread thread_;
};

}  // namespace testtls
