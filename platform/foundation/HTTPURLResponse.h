#pragma once
// HTTPURLResponse: the status line and header fields of the reply an exchange ended with (after
// any redirects were followed). Header names are looked up without regard to case; a field the
// server sent more than once appears once, its values joined by ", ".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

class HTTPURLResponse {
  public:
    using HeaderFields = std::vector<std::pair<std::string, std::string>>;

    HTTPURLResponse() = default;
    HTTPURLResponse(std::string url, int statusCode, HeaderFields headers);

    const std::string& url() const { return url_; }
    int statusCode() const { return status_; }
    // Fields in the order the server first sent them.
    const HeaderFields& allHeaderFields() const { return headers_; }
    std::optional<std::string> valueForHTTPHeaderField(std::string_view name) const;

    // The Content-Length the server announced, or -1 when it announced none.
    std::int64_t expectedContentLength() const { return expectedLength_; }
    // From Content-Type, lower-cased: "text/html"; empty when the server sent none.
    const std::string& mimeType() const { return mimeType_; }
    // The charset parameter of Content-Type, lower-cased: "utf-8"; empty when absent.
    const std::string& textEncodingName() const { return textEncoding_; }

    // The reason phrase of a status, lower-case as the platform words it ("not found").
    static std::string localizedStringForStatusCode(int statusCode);

  private:
    std::string url_;
    int status_ = 0;
    HeaderFields headers_;
    std::int64_t expectedLength_ = -1;
    std::string mimeType_;
    std::string textEncoding_;
};

}  // namespace platform
