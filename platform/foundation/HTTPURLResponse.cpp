#include "platform/foundation/HTTPURLResponse.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace platform {

namespace {

bool sameName(std::string_view a, std::string_view b) {
    return std::ranges::equal(
        a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

HTTPURLResponse::HTTPURLResponse(std::string url, int statusCode, HeaderFields headers)
    : url_(std::move(url)), status_(statusCode) {
    for (auto& header : headers) {
        auto& [name, value] = header;
        auto it = std::ranges::find_if(headers_,
                                       [&](const auto& h) { return sameName(h.first, header.first); });
        if (it == headers_.end()) {
            headers_.emplace_back(std::move(name), std::move(value));
        } else {
            it->second.append(", ").append(value);
        }
    }

    if (auto length = valueForHTTPHeaderField("Content-Length")) {
        std::string_view text = trim(*length);
        std::int64_t n = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
        if (ec == std::errc() && end == text.data() + text.size() && n >= 0) expectedLength_ = n;
    }

    if (auto type = valueForHTTPHeaderField("Content-Type")) {
        std::string_view rest = *type;
        std::size_t semi = rest.find(';');
        mimeType_ = lower(trim(rest.substr(0, semi)));
        while (semi != std::string_view::npos) {
            rest.remove_prefix(semi + 1);
            semi = rest.find(';');
            std::string_view param = trim(rest.substr(0, semi));
            std::size_t eq = param.find('=');
            if (eq == std::string_view::npos || !sameName(trim(param.substr(0, eq)), "charset")) {
                continue;
            }
            std::string_view charset = trim(param.substr(eq + 1));
            if (charset.size() >= 2 && charset.front() == '"' && charset.back() == '"') {
                charset = charset.substr(1, charset.size() - 2);
            }
            textEncoding_ = lower(charset);
            break;
        }
    }
}

std::optional<std::string> HTTPURLResponse::valueForHTTPHeaderField(std::string_view name) const {
    for (const auto& [field, value] : headers_) {
        if (sameName(field, name)) return value;
    }
    return std::nullopt;
}

std::string HTTPURLResponse::localizedStringForStatusCode(int statusCode) {
    switch (statusCode) {
        case 100:
            return "continue";
        case 101:
            return "switching protocols";
        case 200:
            return "no error";
        case 201:
            return "created";
        case 202:
            return "accepted";
        case 203:
            return "non-authoritative information";
        case 204:
            return "no content";
        case 205:
            return "reset content";
        case 206:
            return "partial content";
        case 300:
            return "multiple choices";
        case 301:
            return "moved permanently";
        case 302:
            return "found";
        case 303:
            return "see other";
        case 304:
            return "not modified";
        case 305:
            return "needs proxy";
        case 307:
            return "temporarily redirected";
        case 308:
            return "permanently redirected";
        case 400:
            return "bad request";
        case 401:
            return "unauthorized";
        case 402:
            return "payment required";
        case 403:
            return "forbidden";
        case 404:
            return "not found";
        case 405:
            return "method not allowed";
        case 406:
            return "unacceptable";
        case 407:
            return "proxy authentication required";
        case 408:
            return "request timed out";
        case 409:
            return "conflict";
        case 410:
            return "no longer exists";
        case 411:
            return "length required";
        case 412:
            return "precondition failed";
        case 413:
            return "request too large";
        case 414:
            return "requested URL too long";
        case 415:
            return "unsupported media type";
        case 416:
            return "requested range not satisfiable";
        case 417:
            return "expectation failed";
        case 500:
            return "internal server error";
        case 501:
            return "unimplemented";
        case 502:
            return "bad gateway";
        case 503:
            return "service unavailable";
        case 504:
            return "gateway timed out";
        case 505:
            return "unsupported version";
        default:
            break;
    }
    if (statusCode >= 100 && statusCode < 200) return "informational";
    if (statusCode >= 200 && statusCode < 300) return "success";
    if (statusCode >= 300 && statusCode < 400) return "redirected";
    if (statusCode >= 400 && statusCode < 500) return "client error";
    return "server error";
}

}  // namespace platform
