#pragma once
// URLRequest: what one HTTP exchange sends. The URL is used as given (callers escape it first);
// header fields go out in the order they were set, with the caller's spelling; the body is sent
// byte for byte. The time-out is an idle time-out: the exchange fails when nothing at all is
// received for that long, however long the whole exchange takes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

    CachePolicy cachePolicy() const { return cachePolicy_; }
    void setCachePolicy(CachePolicy policy) { cachePolicy_ = policy; }

  private:
    std::string url_;
    std::string method_ = "GET";
    HeaderFields headers_;
    Bytes body_;
    double timeout_ = kDefaultTimeoutInterval;
    CachePolicy cachePolicy_ = CachePolicy::UseProtocolCachePolicy;
};

}  // namespace platform
