#include "platform/foundation/URLConnection.h"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/URLConnectionDelegate.h"
#include "platform/net/Reachability.h"

namespace platform {

void URLConnectionDelegate::didReceiveResponse(URLConnection&, const HTTPURLResponse&) {}
void URLConnectionDelegate::didReceiveData(URLConnection&, const Bytes&) {}

namespace {

constexpr long kMaxRedirects = 16;

void ensureCurlInitialized() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// RFC 9110 token characters: anything else in a method or a field name could change the shape
// of the request line or smuggle in header lines.
bool isToken(std::string_view s) {
    if (s.empty()) return false;
    for (unsigned char c : s) {
        bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                  std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
        if (!ok || c == 0) return false;
    }
    return true;
}

bool isSafeFieldValue(std::string_view s) {
    for (unsigned char c : s) {
        if (c == '\r' || c == '\n' || c == 0) return false;
    }
    return true;
}

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char a = s[i], b = prefix[i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
        if (a != b) return false;
    }
    return true;
}

std::atomic<bool> localNamesOnly{false};

// Certificates trusted in place of the system's (tests' own TLS servers); empty: the system's.
std::mutex trustedMutex;
std::string trustedCertificates;

std::string currentTrustedCertificates() {
    std::lock_guard lock(trustedMutex);
    return trustedCertificates;
}

bool endsWithNoCase(std::string_view s, std::string_view suffix) {
    if (s.size() < suffix.size()) return false;
    s.remove_prefix(s.size() - suffix.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        unsigned char a = static_cast<unsigned char>(s[i]);
        unsigned char b = static_cast<unsigned char>(suffix[i]);
        if (std::tolower(a) != std::tolower(b)) return false;
    }
    return true;
}

// A host that needs no name server: a numeric address or a name of the loopback domain.
bool isLocalHost(std::string_view host) {
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') return true;  // IPv6
    std::string text(host);
    in_addr v4{};
    if (inet_pton(AF_INET, text.c_str(), &v4) == 1) return true;
    return endsWithNoCase(host, "localhost") && (host.size() == 9 || host[host.size() - 10] == '.');
}

// The host of the URL the handle is about to reach (after redirects, the new one).
std::string hostOf(CURL* easy) {
    char* url = nullptr;
    if (curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &url) != CURLE_OK || !url) return {};
    std::string host;
    if (CURLU* parsed = curl_url()) {
        char* part = nullptr;
        if (curl_url_set(parsed, CURLUPART_URL, url, 0) == CURLUE_OK &&
            curl_url_get(parsed, CURLUPART_HOST, &part, 0) == CURLUE_OK && part) {
            host = part;
            curl_free(part);
        }
        curl_url_cleanup(parsed);
    }
    return host;
}

// libcurl asks before each name resolution; a non-zero answer fails it as an unknown host.
int refuseOutsideNames(void* /*resolverState*/, void* /*reserved*/, void* easy) {
    return isLocalHost(hostOf(static_cast<CURL*>(easy))) ? 0 : 1;
}

std::string lowerASCII(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string schemeOf(const std::string& url) {
    std::size_t colon = url.find(':');
    return colon == std::string::npos ? std::string() : lowerASCII(url.substr(0, colon));
}

// "scheme://host:port", lower case, the port spelled out; empty for an address that cannot be
// parsed (which then matches no origin at all).
std::string originOf(const std::string& url) {
    std::string origin;
    if (CURLU* parsed = curl_url()) {
        char* scheme = nullptr;
        char* host = nullptr;
        char* port = nullptr;
        if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
            curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
            curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
            curl_url_get(parsed, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
            origin = lowerASCII(std::string(scheme) + "://" + host + ":" + port);
        }
        curl_free(scheme);
        curl_free(host);
        curl_free(port);
        curl_url_cleanup(parsed);
    }
    return origin;
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() &&
           (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) {
        s.remove_suffix(1);
    }
    return s;
}

int errorCodeFor(CURLcode rc, long osErrno) {
    switch (rc) {
        case CURLE_UNSUPPORTED_PROTOCOL:
            return URLError::kUnsupportedURL;
        case CURLE_URL_MALFORMAT:
            return URLError::kBadURL;
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_RESOLVE_HOST:
            return URLError::kCannotFindHost;
        case CURLE_COULDNT_CONNECT:
            if (osErrno == ENETUNREACH || osErrno == EHOSTUNREACH || osErrno == ENETDOWN) {
                return URLError::kNotConnectedToInternet;
            }
            return URLError::kCannotConnectToHost;
        case CURLE_OPERATION_TIMEDOUT:
            return URLError::kTimedOut;
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_PARTIAL_FILE:
        case CURLE_GOT_NOTHING:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM:
        case CURLE_WEIRD_SERVER_REPLY:
            return URLError::kNetworkConnectionLost;
        case CURLE_TOO_MANY_REDIRECTS:
            return URLError::kHTTPTooManyRedirects;
        case CURLE_BAD_CONTENT_ENCODING:
            return URLError::kCannotDecodeContentData;
        case CURLE_ABORTED_BY_CALLBACK:
            return URLError::kCancelled;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_SSL_SHUTDOWN_FAILED:
        case CURLE_SSL_ENGINE_NOTFOUND:
        case CURLE_SSL_ENGINE_SETFAILED:
        case CURLE_SSL_ENGINE_INITFAILED:
        case CURLE_USE_SSL_FAILED:
            return URLError::kSecureConnectionFailed;
        default:
            return URLError::kUnknown;
    }
}

// Where a transfer's findings go: the asynchronous connection queues them as reports, the
// blocking exchange collects them.
class TransferSink {
  public:
    virtual ~TransferSink() = default;
    virtual void transferResponse(HTTPURLResponse response) = 0;
    virtual void transferData(const char* data, std::size_t size) = 0;
    // Bytes moved in either direction: the idle time-out starts again.
    virtual void transferActivity() = 0;
    // Asked now and then while the transfer runs; false aborts it.
    virtual bool transferMayContinue() { return true; }
};

// Easy handles kept between the asynchronous exchanges of one thread: setting a handle up afresh
// costs a good part of a whole exchange on a fast network. A handle is only ever used with the
// thread's multi handle, whose connection and name caches it shares anyway, and it comes back
// reset to libcurl's defaults: no option, header list or pointer of the exchange before stays.
class EasyHandles {
  public:
    EasyHandles() = default;
    EasyHandles(const EasyHandles&) = delete;
    EasyHandles& operator=(const EasyHandles&) = delete;
    ~EasyHandles() {
        for (CURL* easy : idle_) curl_easy_cleanup(easy);
    }
    CURL* take() {
        if (idle_.empty()) return curl_easy_init();
        CURL* easy = idle_.back();
        idle_.pop_back();
        return easy;
    }
    // The handle must be out of the multi handle already.
    void giveBack(CURL* easy) {
        if (idle_.size() >= kKept) {
            curl_easy_cleanup(easy);
            return;
        }
        curl_easy_reset(easy);
        idle_.push_back(easy);
    }

  private:
    static constexpr std::size_t kKept = 4;
    std::vector<CURL*> idle_;
};

// One libcurl easy handle set up from a URLRequest, turning libcurl's header and body callbacks
// into whole responses and body pieces. Lives at a fixed address: libcurl keeps pointers to it.
// libcurl sends the body straight from the request, which must outlive the transfer. With
// handles given, its easy handle comes from them and goes back to them.
class Transfer {
  public:
    Transfer(const URLRequest& request, TransferSink& sink, EasyHandles* handles = nullptr)
        : sink_(sink),
          handles_(handles),
          request_(request),
          url_(request.url()),
          method_(request.httpMethod()),
          maxBody_(request.maximumBodyBytes()) {
        ensureCurlInitialized();
        easy_ = handles_ ? handles_->take() : curl_easy_init();
        if (!easy_) {
            setupError_ = URLError::kUnknown;
            return;
        }
        configure(request);
    }

    ~Transfer() {
        if (easy_ && handles_) {
            handles_->giveBack(easy_);
        } else if (easy_) {
            curl_easy_cleanup(easy_);
        }
        if (headerList_) curl_slist_free_all(headerList_);
    }

    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    CURL* easy() const { return easy_; }
    // A request this side refuses to send (a malformed method or header field).
    std::optional<int> setupError() const { return setupError_; }
    bool responseReported() const { return finalSeen_; }

    std::string effectiveURL() const {
        char* url = nullptr;
        if (easy_ && curl_easy_getinfo(easy_, CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url) {
            return url;
        }
        return url_;
    }

    // A reply that ended without a header block of its own still gets its response.
    HTTPURLResponse fallbackResponse() const {
        long code = 0;
        if (easy_) curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &code);
        return HTTPURLResponse(effectiveURL(), static_cast<int>(code), {});
    }

    // The last hop was a redirect: libcurl is not left to follow them, so that each one is
    // checked here first.
    bool redirectPending() const { return redirectPending_; }

    // Sets the handle up for the hop a redirect asks for and answers true; or answers false
    // with the reason the redirect may not be followed in error (an https exchange never goes
    // on over plain http), or, when the redirect names no usable address, with the redirect
    // itself reported as the response.
    bool prepareRedirect(std::optional<URLError>& error) {
        redirectPending_ = false;
        char* target = nullptr;
        if (curl_easy_getinfo(easy_, CURLINFO_REDIRECT_URL, &target) != CURLE_OK || !target) {
            finalSeen_ = true;
            sink_.transferResponse(
                HTTPURLResponse(effectiveURL(), redirectStatus_, std::move(redirectHeaders_)));
            return false;
        }
        std::string next = target;
        if (++redirects_ > kMaxRedirects) {
            error = URLError::make(URLError::kHTTPTooManyRedirects, effectiveURL());
            return false;
        }
        const std::string scheme = schemeOf(next);
        if (scheme != "http" && scheme != "https") {
            error = URLError::make(URLError::kUnsupportedURL, next, "redirect to " + scheme);
            return false;
        }
        if (scheme == "http" && schemeOf(url_) == "https") {
            error = URLError::make(URLError::kAppTransportSecurityRequiresSecureConnection, next,
                                   "refused a redirect from https to http");
            return false;
        }
        // Once the exchange has left the origin it was made for, the request's own header
        // fields stay behind for good (identity headers included). The request's origin is
        // worked out here, as few exchanges are redirected: parsing the address for it cost a
        // tenth of a plain exchange's time.
        if (!leftOrigin_ && originOf(next) != originOf(request_.url())) leftOrigin_ = true;
        if ((redirectStatus_ == 301 || redirectStatus_ == 302 || redirectStatus_ == 303) &&
            method_ != "GET" && method_ != "HEAD") {
            method_ = "GET";
            bodyKept_ = false;
        }
        url_ = std::move(next);
        curl_easy_setopt(easy_, CURLOPT_URL, url_.c_str());
        if (!bodyKept_) {
            curl_easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, static_cast<const char*>(nullptr));
            curl_easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
        }
        if (!applyHeaders()) {
            error = URLError::make(URLError::kBadURL, url_);
            return false;
        }
        inHeaders_ = false;
        hopStatus_ = 0;
        hopHeaders_.clear();
        redirectHeaders_.clear();
        return true;
    }

    URLError errorFor(CURLcode rc) const {
        if (policyError_) return *policyError_;
        long osErrno = 0;
        if (easy_) curl_easy_getinfo(easy_, CURLINFO_OS_ERRNO, &osErrno);
        std::string detail = errorBuffer_[0] ? errorBuffer_ : curl_easy_strerror(rc);
        int code = errorCodeFor(rc, osErrno);
        // A host that cannot be found or reached while the machine has no network at all is
        // the platform's "not connected to the internet", which screens answer differently.
        if ((code == URLError::kCannotFindHost || code == URLError::kCannotConnectToHost) &&
            Reachability::currentStatus() == Reachability::Status::NotReachable)
            code = URLError::kNotConnectedToInternet;
        return URLError::make(code, effectiveURL(), std::move(detail));
    }

  private:
    void configure(const URLRequest& request) {
        const std::string& method = request.httpMethod();
        if (!isToken(method)) {
            setupError_ = URLError::kBadURL;
            return;
        }
        curl_easy_setopt(easy_, CURLOPT_URL, url_.c_str());
        curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
        // Redirects are followed by prepareRedirect(), one checked hop at a time.
        curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(easy_, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
        curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(easy_, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(easy_, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
        curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, errorBuffer_);
        curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
        curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &Transfer::onWrite);
        curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(easy_, CURLOPT_XFERINFOFUNCTION, &Transfer::onProgress);
        curl_easy_setopt(easy_, CURLOPT_XFERINFODATA, this);
        curl_easy_setopt(easy_, CURLOPT_NOPROGRESS, 0L);
        std::string trusted = currentTrustedCertificates();
        if (!trusted.empty()) {
            curl_blob blob{trusted.data(), trusted.size(), CURL_BLOB_COPY};
            curl_easy_setopt(easy_, CURLOPT_CAINFO_BLOB, &blob);
        }
        if (localNamesOnly.load()) {
            curl_easy_setopt(easy_, CURLOPT_RESOLVER_START_FUNCTION, &refuseOutsideNames);
            curl_easy_setopt(easy_, CURLOPT_RESOLVER_START_DATA, easy_);
        }

        if (method == "GET") {
            curl_easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
        } else if (method == "HEAD") {
            curl_easy_setopt(easy_, CURLOPT_NOBODY, 1L);
        } else {
            const Bytes& body = request.httpBody();
            static const char kEmpty[] = "";
            curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(body.size()));
            curl_easy_setopt(easy_, CURLOPT_POSTFIELDS,
                             body.empty() ? kEmpty : reinterpret_cast<const char*>(body.data()));
            if (method != "POST") curl_easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, method.c_str());
        }

        if (!applyHeaders()) setupError_ = URLError::kBadURL;
    }

    // Fields that say nothing about who asks: they may follow a redirect to another origin.
    static bool isNeutralField(std::string_view name, bool bodyKept) {
        auto is = [&](std::string_view field) {
            return name.size() == field.size() && startsWithNoCase(name, field);
        };
        return is("Accept") || is("Accept-Language") || is("User-Agent") ||
               (bodyKept && is("Content-Type"));
    }

    bool applyHeaders() {
        if (headerList_) {
            curl_slist_free_all(headerList_);
            headerList_ = nullptr;
        }
        bool sawExpect = false;
        for (const auto& [name, value] : request_.allHTTPHeaderFields()) {
            if (!isToken(name) || !isSafeFieldValue(value)) return false;
            if (leftOrigin_ && !isNeutralField(name, bodyKept_)) continue;
            if (startsWithNoCase(name, "Expect") && name.size() == 6) sawExpect = true;
            // libcurl's form for a field sent with an empty value.
            std::string line = value.empty() ? name + ";" : name + ": " + value;
            headerList_ = curl_slist_append(headerList_, line.c_str());
        }
        // libcurl would otherwise hold back larger bodies waiting for "100 Continue", which
        // servers here never asked for.
        if (!sawExpect) headerList_ = curl_slist_append(headerList_, "Expect:");
        curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headerList_);
        return true;
    }

    // A body announced larger than the cap is refused before any of it is read.
    bool announcedOverCap() const {
        if (maxBody_ <= 0 || method_ == "HEAD") return false;
        for (const auto& [name, value] : hopHeaders_) {
            if (name.size() != 14 || !startsWithNoCase(name, "Content-Length")) continue;
            std::int64_t length = 0;
            for (char c : value) {
                if (c < '0' || c > '9') return false;
                if (length > (INT64_MAX - 9) / 10) return true;
                length = length * 10 + (c - '0');
            }
            return length > maxBody_;
        }
        return false;
    }

    static size_t onHeader(char* buffer, size_t size, size_t count, void* userdata) {
        auto* self = static_cast<Transfer*>(userdata);
        size_t length = size * count;
        self->headerLine(std::string_view(buffer, length));
        // A different count ends the transfer.
        return self->policyError_ ? 0 : length;
    }

    void headerLine(std::string_view raw) {
        sink_.transferActivity();
        if (finalSeen_) return;  // trailers of a chunked body
        std::string_view line = raw;
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);

        if (line.starts_with("HTTP/")) {
            inHeaders_ = true;
            hopStatus_ = 0;
            hopHeaders_.clear();
            std::size_t space = line.find(' ');
            if (space != std::string_view::npos) {
                std::string_view rest = line.substr(space + 1);
                int status = 0;
                for (std::size_t i = 0; i < rest.size() && i < 3; ++i) {
                    if (rest[i] < '0' || rest[i] > '9') break;
                    status = status * 10 + (rest[i] - '0');
                }
                hopStatus_ = status;
            }
            return;
        }
        if (!inHeaders_) return;

        if (line.empty()) {
            inHeaders_ = false;
            if (hopStatus_ >= 100 && hopStatus_ < 200) return;  // interim reply
            bool redirect = hopStatus_ >= 300 && hopStatus_ < 400 &&
                            std::any_of(hopHeaders_.begin(), hopHeaders_.end(), [](const auto& h) {
                                return startsWithNoCase(h.first, "location") && h.first.size() == 8;
                            });
            if (redirect) {
                // Followed once this hop ends; the next reply is the one that counts.
                redirectPending_ = true;
                redirectStatus_ = hopStatus_;
                redirectHeaders_ = std::move(hopHeaders_);
                hopHeaders_.clear();
                return;
            }
            if (announcedOverCap()) {
                policyError_ = URLError::make(URLError::kDataLengthExceedsMaximum,
                                              effectiveURL(), "announced body over the cap");
                return;
            }
            finalSeen_ = true;
            sink_.transferResponse(
                HTTPURLResponse(effectiveURL(), hopStatus_, std::move(hopHeaders_)));
            hopHeaders_.clear();
            return;
        }

        if ((line.front() == ' ' || line.front() == '\t') && !hopHeaders_.empty()) {
            // An old-style folded continuation of the previous field.
            hopHeaders_.back().second.append(" ").append(trimmed(line));
            return;
        }
        std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) return;
        hopHeaders_.emplace_back(std::string(trimmed(line.substr(0, colon))),
                                 std::string(trimmed(line.substr(colon + 1))));
    }

    static size_t onWrite(char* data, size_t size, size_t count, void* userdata) {
        auto* self = static_cast<Transfer*>(userdata);
        size_t length = size * count;
        self->sink_.transferActivity();
        // Bodies of followed redirects are not the caller's.
        if (!self->finalSeen_ || length == 0) return length;
        // Counted after decoding: a small compressed body may unfold into a huge one.
        self->received_ += static_cast<std::int64_t>(length);
        if (self->maxBody_ > 0 && self->received_ > self->maxBody_) {
            self->policyError_ = URLError::make(URLError::kDataLengthExceedsMaximum,
                                                self->effectiveURL(), "body over the cap");
            return 0;
        }
        self->sink_.transferData(data, length);
        return length;
    }

    static int onProgress(void* userdata, curl_off_t, curl_off_t downloaded, curl_off_t,
                          curl_off_t uploaded) {
        auto* self = static_cast<Transfer*>(userdata);
        if (downloaded != self->lastDownloaded_ || uploaded != self->lastUploaded_) {
            self->lastDownloaded_ = downloaded;
            self->lastUploaded_ = uploaded;
            self->sink_.transferActivity();
        }
        return self->sink_.transferMayContinue() ? 0 : 1;
    }

    TransferSink& sink_;
    EasyHandles* handles_ = nullptr;
    const URLRequest& request_;
    std::string url_;
    std::string method_;
    std::int64_t maxBody_ = 0;
    std::int64_t received_ = 0;
    bool leftOrigin_ = false;
    bool bodyKept_ = true;
    bool redirectPending_ = false;
    int redirectStatus_ = 0;
    long redirects_ = 0;
    HTTPURLResponse::HeaderFields redirectHeaders_;
    // Set when this side ends the transfer: the error it ends with.
    std::optional<URLError> policyError_;
    CURL* easy_ = nullptr;
    curl_slist* headerList_ = nullptr;
    std::optional<int> setupError_;
    char errorBuffer_[CURL_ERROR_SIZE] = {};
    bool inHeaders_ = false;
    bool finalSeen_ = false;
    int hopStatus_ = 0;
    HTTPURLResponse::HeaderFields hopHeaders_;
    curl_off_t lastDownloaded_ = 0;
    curl_off_t lastUploaded_ = 0;
};

struct Finished {};
using Report = std::variant<HTTPURLResponse, Bytes, Finished, URLError>;

}  // namespace

// One per thread that starts asynchronous connections: a libcurl multi handle whose sockets and
// timer are watched by that thread's run loop. Reports are queued while libcurl runs and handed
// out only after it returns, so a delegate may cancel, start connections or run the loop again.
class URLLoader {
  public:
    static URLLoader& forCurrentThread() {
        thread_local std::unique_ptr<URLLoader> loader(new URLLoader(RunLoop::current()));
        return *loader;
    }

    ~URLLoader();

    bool add(const std::shared_ptr<URLConnection>& connection, CURL* easy);
    void remove(CURL* easy);
    // Keeps a connection alive until release().
    void retain(const std::shared_ptr<URLConnection>& connection) {
        active_[connection.get()] = connection;
    }
    void release(URLConnection* connection) { active_.erase(connection); }
    void markPending(const std::shared_ptr<URLConnection>& connection) {
        pending_.push_back(connection);
    }
    void deliverPending();
    // Ends every exchange under way (the loop is being reset).
    void endEverything();
    RunLoop& loop() { return loop_; }
    EasyHandles& handles() { return handles_; }

  private:
    explicit URLLoader(RunLoop& loop);
    static int onSocket(CURL* easy, curl_socket_t socket, int what, void* userp, void* socketp);
    static int onTimer(CURLM* multi, long timeoutMs, void* userp);
    void act(curl_socket_t socket, int mask);
    void collectFinished();

    RunLoop& loop_;
    // Destroyed after the body of the destructor has ended every transfer.
    EasyHandles handles_;
    CURLM* multi_ = nullptr;
    std::unordered_map<curl_socket_t, RunLoop::WatchId> watches_;
    std::optional<RunLoop::WatchId> timeout_;
    std::unordered_map<URLConnection*, std::shared_ptr<URLConnection>> active_;
    std::vector<std::shared_ptr<URLConnection>> pending_;
    bool closing_ = false;
    // Lives as long as this loader: the loop's reset handler checks it first.
    std::shared_ptr<URLLoader*> alive_ = std::make_shared<URLLoader*>(this);
};

struct URLConnection::Impl final : TransferSink {
    enum class State { Idle, Running, Ended, Done, Cancelled };

    URLConnection* self = nullptr;
    URLRequest request;
    std::shared_ptr<URLConnectionDelegate> delegate;
    State state = State::Idle;
    std::unique_ptr<Transfer> transfer;
    URLLoader* loader = nullptr;
    std::shared_ptr<Timer> idleTimer;
    std::shared_ptr<Timer> deadlineTimer;
    std::deque<Report> reports;

    // TransferSink, called while libcurl runs: only queue.
    void transferResponse(HTTPURLResponse response) override {
        reports.emplace_back(std::move(response));
        markPending();
    }
    void transferData(const char* data, std::size_t size) override {
        // As bytes, so the copy is one block move rather than a conversion per character.
        const auto* first = reinterpret_cast<const std::uint8_t*>(data);
        // Pieces are joined up to a bound, so that a body that unfolds fast between two
        // deliveries waits in pieces rather than in one block copied as it doubles.
        constexpr std::size_t kJoined = 256 * 1024;
        if (!reports.empty() && std::holds_alternative<Bytes>(reports.back()) &&
            std::get<Bytes>(reports.back()).size() < kJoined) {
            auto& bytes = std::get<Bytes>(reports.back());
            bytes.insert(bytes.end(), first, first + size);
        } else {
            reports.emplace_back(Bytes(first, first + size));
        }
        markPending();
    }
    void transferActivity() override {
        if (idleTimer && idleTimer->isValid()) {
            idleTimer->setFireDate(Clock::now() + request.timeoutInterval());
        }
    }

    void markPending() {
        if (loader) loader->markPending(self->shared_from_this());
    }

    void stopTransfer() {
        for (auto* timer : {&idleTimer, &deadlineTimer}) {
            if (*timer) {
                (*timer)->invalidate();
                timer->reset();
            }
        }
        if (transfer) {
            if (loader && transfer->easy()) loader->remove(transfer->easy());
            transfer.reset();
        }
    }

    // The transfer is over (libcurl said so, or it timed out): queue the final report.
    void end(std::optional<URLError> error) {
        if (state != State::Running) return;
        if (!error && transfer && !transfer->responseReported()) {
            reports.emplace_back(transfer->fallbackResponse());
        }
        if (error) {
            reports.emplace_back(std::move(*error));
        } else {
            reports.emplace_back(Finished{});
        }
        stopTransfer();
        state = State::Ended;
        markPending();
    }

    void transferDone(CURLcode rc) {
        if (rc == CURLE_OK && transfer && transfer->redirectPending()) {
            // The next hop runs on the same handle, out of the multi handle and back in.
            std::optional<URLError> refused;
            if (loader) loader->remove(transfer->easy());
            if (transfer->prepareRedirect(refused)) {
                if (!loader || !loader->add(self->shared_from_this(), transfer->easy()))
                    end(URLError::make(URLError::kUnknown, transfer->effectiveURL()));
                return;
            }
            end(std::move(refused));
            return;
        }
        if (rc == CURLE_OK || !transfer) {
            end(std::nullopt);
        } else {
            end(transfer->errorFor(rc));
        }
    }

    void idleTimeout() { timeOut("no data received in time"); }
    // However the bytes trickle in, the whole exchange ends at its deadline.
    void deadlinePassed() { timeOut("the exchange passed its deadline"); }

    void timeOut(const char* why) {
        if (state != State::Running) return;
        std::string url = transfer ? transfer->effectiveURL() : request.url();
        end(URLError::make(URLError::kTimedOut, std::move(url), why));
        if (loader) loader->deliverPending();
    }

    // Hands queued reports to the delegate in order. Re-entrant: a report that runs the loop
    // again continues the same queue from where it stands.
    void deliver() {
        std::shared_ptr<URLConnection> keep = self->shared_from_this();
        while (!reports.empty() && (state == State::Running || state == State::Ended)) {
            Report report = std::move(reports.front());
            reports.pop_front();
            std::shared_ptr<URLConnectionDelegate> target = delegate;
            bool isFinal = std::holds_alternative<Finished>(report) ||
                           std::holds_alternative<URLError>(report);
            if (isFinal) {
                state = State::Done;
                delegate.reset();
            }
            if (target) {
                if (auto* response = std::get_if<HTTPURLResponse>(&report)) {
                    target->didReceiveResponse(*self, *response);
                } else if (auto* data = std::get_if<Bytes>(&report)) {
                    target->didReceiveData(*self, *data);
                } else if (std::holds_alternative<Finished>(report)) {
                    target->didFinishLoading(*self);
                } else {
                    target->didFailWithError(*self, std::get<URLError>(report));
                }
            }
            if (isFinal) {
                reports.clear();
                if (loader) loader->release(self);
            }
        }
    }
};

URLLoader::URLLoader(RunLoop& loop) : loop_(loop) {
    ensureCurlInitialized();
    multi_ = curl_multi_init();
    curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &URLLoader::onSocket);
    curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &URLLoader::onTimer);
    curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
    // A reset loop will never drive these exchanges again: each ends at once with a final
    // "cancelled" report, so that whoever waits for it (a screen, a cache, a queue) hears its
    // end now rather than never, or in whatever runs after the reset.
    loop_.addResetHandler([alive = std::weak_ptr<URLLoader*>(alive_)] {
        auto self = alive.lock();
        if (self) (*self)->endEverything();
    });
}

void URLLoader::endEverything() {
    // Reports may start new exchanges; those end the same way, a few rounds deep, and any
    // still left after that are cancelled without a report.
    for (int round = 0; round < 4 && !active_.empty(); ++round) {
        std::vector<std::shared_ptr<URLConnection>> running;
        for (auto& [connection, keep] : active_) running.push_back(keep);
        for (auto& connection : running) {
            auto& impl = *connection->impl_;
            std::string url = impl.transfer ? impl.transfer->effectiveURL() : impl.request.url();
            impl.end(URLError::make(URLError::kCancelled, std::move(url)));
            markPending(connection);
        }
        deliverPending();
    }
    std::vector<std::shared_ptr<URLConnection>> left;
    for (auto& [connection, keep] : active_) left.push_back(keep);
    for (auto& connection : left) connection->cancel();
    pending_.clear();
}

URLLoader::~URLLoader() {
    // The thread is ending; its loop may already be gone, so leave it alone.
    closing_ = true;
    for (auto& [connection, keep] : active_) {
        auto& impl = *connection->impl_;
        if (impl.transfer && impl.transfer->easy()) {
            curl_multi_remove_handle(multi_, impl.transfer->easy());
        }
        impl.transfer.reset();
        impl.loader = nullptr;
        impl.state = URLConnection::Impl::State::Cancelled;
        impl.reports.clear();
        // Ended for good, as by cancel(): the delegate is let go, so that a delegate holding
        // its own connection does not keep both alive once the loader is gone.
        impl.delegate.reset();
    }
    pending_.clear();
    auto active = std::move(active_);
    active.clear();
    curl_multi_cleanup(multi_);
}

bool URLLoader::add(const std::shared_ptr<URLConnection>& connection, CURL* easy) {
    curl_easy_setopt(easy, CURLOPT_PRIVATE, connection->impl_.get());
    if (curl_multi_add_handle(multi_, easy) != CURLM_OK) return false;
    retain(connection);
    return true;
}

void URLLoader::remove(CURL* easy) { curl_multi_remove_handle(multi_, easy); }

int URLLoader::onSocket(CURL*, curl_socket_t socket, int what, void* userp, void*) {
    auto* self = static_cast<URLLoader*>(userp);
    if (self->closing_) return 0;
    auto it = self->watches_.find(socket);
    if (what == CURL_POLL_REMOVE) {
        if (it != self->watches_.end()) {
            self->loop_.unwatchFd(it->second);
            self->watches_.erase(it);
        }
        return 0;
    }
    unsigned events = 0;
    if (what & CURL_POLL_IN) events |= RunLoop::Readable;
    if (what & CURL_POLL_OUT) events |= RunLoop::Writable;
    // A fresh watch each time rather than updateFd: a watch dropped by RunLoop::reset() between
    // tests must not leave a socket that nobody polls.
    if (it != self->watches_.end()) self->loop_.unwatchFd(it->second);
    self->watches_[socket] = self->loop_.watchFd(socket, events, [self](int fd, unsigned ready) {
        int mask = 0;
        if (ready & RunLoop::Readable) mask |= CURL_CSELECT_IN;
        if (ready & RunLoop::Writable) mask |= CURL_CSELECT_OUT;
        self->act(fd, mask);
    });
    return 0;
}

int URLLoader::onTimer(CURLM*, long timeoutMs, void* userp) {
    auto* self = static_cast<URLLoader*>(userp);
    if (self->closing_) return 0;
    if (self->timeout_) {
        self->loop_.cancelRealTimeout(*self->timeout_);
        self->timeout_.reset();
    }
    if (timeoutMs >= 0) {
        self->timeout_ =
            self->loop_.addRealTimeout(static_cast<double>(timeoutMs) / 1000.0, [self] {
                self->timeout_.reset();
                self->act(CURL_SOCKET_TIMEOUT, 0);
            });
    }
    return 0;
}

void URLLoader::act(curl_socket_t socket, int mask) {
    int running = 0;
    curl_multi_socket_action(multi_, socket, mask, &running);
    collectFinished();
    deliverPending();
}

void URLLoader::collectFinished() {
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
        if (message->msg != CURLMSG_DONE) continue;
        CURLcode rc = message->data.result;
        void* impl = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &impl);
        if (impl) static_cast<URLConnection::Impl*>(impl)->transferDone(rc);
    }
}

void URLLoader::deliverPending() {
    while (!pending_.empty()) {
        auto batch = std::move(pending_);
        pending_.clear();
        for (auto& connection : batch) connection->impl_->deliver();
    }
}

URLConnection::URLConnection(URLRequest request, std::shared_ptr<URLConnectionDelegate> delegate)
    : impl_(std::make_unique<Impl>()) {
    impl_->self = this;
    impl_->request = std::move(request);
    impl_->delegate = std::move(delegate);
}

URLConnection::~URLConnection() {
    if (impl_->transfer && impl_->loader && impl_->transfer->easy()) {
        impl_->loader->remove(impl_->transfer->easy());
    }
    if (impl_->idleTimer) impl_->idleTimer->invalidate();
    if (impl_->deadlineTimer) impl_->deadlineTimer->invalidate();
}

std::shared_ptr<URLConnection> URLConnection::create(
    URLRequest request, std::shared_ptr<URLConnectionDelegate> delegate) {
    return std::shared_ptr<URLConnection>(
        new URLConnection(std::move(request), std::move(delegate)));
}

void URLConnection::start() {
    Impl& impl = *impl_;
    if (impl.state != Impl::State::Idle) return;
    impl.loader = &URLLoader::forCurrentThread();
    impl.state = Impl::State::Running;
    impl.transfer = std::make_unique<Transfer>(impl.request, impl, &impl.loader->handles());
    std::shared_ptr<URLConnection> self = shared_from_this();

    std::optional<int> refused = impl.transfer->setupError();
    if (!refused && !impl.loader->add(self, impl.transfer->easy())) refused = URLError::kUnknown;
    if (refused) {
        // Reports never come from inside start(): the caller may not be ready for them yet.
        impl.loader->retain(self);
        impl.end(URLError::make(*refused, impl.request.url()));
        impl.loader->loop().post([self] {
            if (self->impl_->loader) self->impl_->loader->deliverPending();
        });
        return;
    }

    double timeout = impl.request.timeoutInterval();
    std::weak_ptr<URLConnection> weak = self;
    if (timeout > 0) {
        impl.idleTimer = Timer::scheduled(timeout, false, [weak](Timer&) {
            if (auto connection = weak.lock()) connection->impl_->idleTimeout();
        });
    }
    double deadline = impl.request.exchangeDeadline();
    if (deadline > 0) {
        impl.deadlineTimer = Timer::scheduled(deadline, false, [weak](Timer&) {
            if (auto connection = weak.lock()) connection->impl_->deadlinePassed();
        });
    }
}

void URLConnection::cancel() {
    Impl& impl = *impl_;
    if (impl.state == Impl::State::Done || impl.state == Impl::State::Cancelled) return;
    // Letting the delegate go may drop the last outside reference to this connection.
    std::shared_ptr<URLConnection> keep = weak_from_this().lock();
    bool started = impl.state != Impl::State::Idle;
    impl.state = Impl::State::Cancelled;
    impl.stopTransfer();
    impl.reports.clear();
    // The caller may be the delegate itself, inside a report: deliver() still holds it.
    impl.delegate.reset();
    if (started && impl.loader) impl.loader->release(this);
}

const URLRequest& URLConnection::originalRequest() const { return impl_->request; }

bool URLConnection::isRunning() const {
    return impl_->state == Impl::State::Running || impl_->state == Impl::State::Ended;
}

namespace {

class CompletionDelegate final : public URLConnectionDelegate {
  public:
    explicit CompletionDelegate(URLConnection::Completion completion)
        : completion_(std::move(completion)) {}

    void didReceiveResponse(URLConnection&, const HTTPURLResponse& response) override {
        result_.response = response;
        result_.data.clear();
    }
    void didReceiveData(URLConnection&, const Bytes& data) override {
        result_.data.insert(result_.data.end(), data.begin(), data.end());
    }
    void didFinishLoading(URLConnection&) override { complete(); }
    void didFailWithError(URLConnection&, const URLError& error) override {
        result_.error = error;
        complete();
    }

  private:
    void complete() {
        if (completion_) {
            auto completion = std::move(completion_);
            completion(std::move(result_));
        }
    }
    URLConnection::Completion completion_;
    URLConnection::Result result_;
};

// The blocking exchange's sink: collects everything and watches the idle time in real time
// (the thread is blocked, so nothing could advance a manual clock for it).
class CollectingSink final : public TransferSink {
  public:
    explicit CollectingSink(double idleSeconds)
        : idle_(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
              std::chrono::duration<double>(idleSeconds))),
          lastActivity_(std::chrono::steady_clock::now()) {}

    void transferResponse(HTTPURLResponse response) override {
        result.response = std::move(response);
        result.data.clear();
    }
    void transferData(const char* data, std::size_t size) override {
        const auto* first = reinterpret_cast<const std::uint8_t*>(data);
        result.data.insert(result.data.end(), first, first + size);
    }
    void transferActivity() override { lastActivity_ = std::chrono::steady_clock::now(); }
    bool transferMayContinue() override {
        if (idle_.count() <= 0) return true;
        if (std::chrono::steady_clock::now() - lastActivity_ > idle_) timedOut = true;
        return !timedOut;
    }

    URLConnection::Result result;
    bool timedOut = false;

  private:
    std::chrono::steady_clock::duration idle_;
    std::chrono::steady_clock::time_point lastActivity_;
};

}  // namespace

std::shared_ptr<URLConnection> URLConnection::sendAsynchronousRequest(URLRequest request,
                                                                      Completion completion) {
    auto connection =
        create(std::move(request), std::make_shared<CompletionDelegate>(std::move(completion)));
    connection->start();
    return connection;
}

void URLConnection::setLocalNamesOnly(bool localOnly) { localNamesOnly.store(localOnly); }

std::string URLConnection::originOf(const std::string& url) {
    ensureCurlInitialized();
    return platform::originOf(url);
}

void URLConnection::setTrustedCertificatesForTesting(std::string pem) {
    std::lock_guard lock(trustedMutex);
    trustedCertificates = std::move(pem);
}

URLConnection::Result URLConnection::sendSynchronousRequest(const URLRequest& request) {
    CollectingSink sink(request.timeoutInterval());
    Transfer transfer(request, sink);
    if (auto refused = transfer.setupError()) {
        sink.result.error = URLError::make(*refused, request.url());
        return std::move(sink.result);
    }
    if (request.timeoutInterval() > 0) {
        auto ms = static_cast<long>(request.timeoutInterval() * 1000);
        curl_easy_setopt(transfer.easy(), CURLOPT_CONNECTTIMEOUT_MS, ms < 1 ? 1L : ms);
    }
    const auto begun = std::chrono::steady_clock::now();
    CURLcode rc = CURLE_OK;
    for (;;) {
        if (request.exchangeDeadline() > 0) {
            // What is left of the whole exchange's time, for this hop.
            double left = request.exchangeDeadline() -
                          std::chrono::duration<double>(std::chrono::steady_clock::now() - begun)
                              .count();
            auto ms = static_cast<long>(left * 1000);
            curl_easy_setopt(transfer.easy(), CURLOPT_TIMEOUT_MS, ms < 1 ? 1L : ms);
        }
        rc = curl_easy_perform(transfer.easy());
        if (rc != CURLE_OK || !transfer.redirectPending()) break;
        std::optional<URLError> refused;
        if (transfer.prepareRedirect(refused)) continue;
        if (refused) {
            sink.result.error = std::move(refused);
            return std::move(sink.result);
        }
        break;
    }
    if (sink.timedOut) {
        sink.result.error = URLError::make(URLError::kTimedOut, transfer.effectiveURL(),
                                           "no data received in time");
    } else if (rc != CURLE_OK) {
        sink.result.error = transfer.errorFor(rc);
    } else if (!transfer.responseReported()) {
        sink.result.response = transfer.fallbackResponse();
    }
    return std::move(sink.result);
}

}  // namespace platform
