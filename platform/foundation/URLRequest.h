#pragma once
// URLRequest: what one HTTP exchange sends. The URL is used as given (callers escape it first);
// header fields go out in the order they were set, with the caller's spelling; the body is sent
// byte for byte. The time-out is an idle time-out: the exchange fails when nothing at all is
// received for that long. Beside it, the whole exchange has a deadline, and the body a byte
// cap counted on decoded bytes (and checked against a Content-Length announced beforehand):
// outside input is bounded however slowly or however much a server sends.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/foundation/ByteCaps.h"

namespace platform {

using Bytes = std::vector<std::uint8_t>;  // as in Value.h

class URLRequest {
  public:
    using HeaderFields = std::vector<std::pair<std::string, std::string>>;
    static constexpr double kDefaultTimeoutInterval = 30;
    // How a stored reply may stand in for the exchange. Our URL loading keeps no store, so this
    // matters only to web views, which record it.
    enum class CachePolicy { UseProtocolCachePolicy = 0, ReloadIgnoringLocalCacheData = 1 };

    URLRequest() = default;
    explicit URLRequest(std::string url, double timeoutInterval = kDefaultTimeoutInterval);

    const std::string& url() const { return url_; }
    void setURL(std::string url) { url_ = std::move(url); }

    // "GET" unless set.
    const std::string& httpMethod() const { return method_; }
    void setHTTPMethod(std::string method) { method_ = std::move(method); }

    // Header names compare without regard to case. Setting a field replaces its value where it
    // stands; setting an empty value removes it. Adding appends to an existing value after ", ".
    const HeaderFields& allHTTPHeaderFields() const { return headers_; }
    std::optional<std::string> valueForHTTPHeaderField(std::string_view name) const;
    void setValue(std::string value, std::string_view name);
    void addValue(std::string_view value, std::string_view name);

    const Bytes& httpBody() const { return body_; }
    void setHTTPBody(Bytes body) { body_ = std::move(body); }
    void setHTTPBody(std::string_view body) { body_.assign(body.begin(), body.end()); }

    double timeoutInterval() const { return timeout_; }
    void setTimeoutInterval(double seconds) { timeout_ = seconds; }

    // The whole exchange, redirects included, fails with a time-out past this many seconds
    // (0: no deadline; only for callers that bound the exchange themselves).
    static constexpr double kDefaultExchangeDeadline = caps::kReplyDeadline;
    double exchangeDeadline() const { return deadline_; }
    void setExchangeDeadline(double seconds) { deadline_ = seconds; }

    // The most body bytes, after decoding, the exchange accepts; past it (or when the server
    // announces more) it fails with URLError::kDataLengthExceedsMaximum. The default suits
    // replies; downloads set the cap of their kind.
    static constexpr std::int64_t kDefaultMaximumBodyBytes = caps::kReplyBytes;
    std::int64_t maximumBodyBytes() const { return maxBody_; }
    void setMaximumBodyBytes(std::int64_t bytes) { maxBody_ = bytes; }

    CachePolicy cachePolicy() const { return cachePolicy_; }
    void setCachePolicy(CachePolicy policy) { cachePolicy_ = policy; }

  private:
    std::string url_;
    std::string method_ = "GET";
    HeaderFields headers_;
    Bytes body_;
    double timeout_ = kDefaultTimeoutInterval;
    double deadline_ = kDefaultExchangeDeadline;
    std::int64_t maxBody_ = kDefaultMaximumBodyBytes;
    CachePolicy cachePolicy_ = CachePolicy::UseProtocolCachePolicy;
};

}  // namespace platform
