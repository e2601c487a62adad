#include "platform/foundation/URLRequest.h"

#include <algorithm>
#include <cctype>

namespace platform {

namespace {

bool sameName(std::string_view a, std::string_view b) {
    return std::ranges::equal(
        a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

}  // namespace

URLRequest::URLRequest(std::string url, double timeoutInterval)
    : url_(std::move(url)), timeout_(timeoutInterval) {}

std::optional<std::string> URLRequest::valueForHTTPHeaderField(std::string_view name) const {
    for (const auto& [field, value] : headers_) {
        if (sameName(field, name)) return value;
    }
    return std::nullopt;
}

void URLRequest::setValue(std::string value, std::string_view name) {
    auto it =
        std::ranges::find_if(headers_, [&](const auto& h) { return sameName(h.first, name); });
    if (value.empty()) {
        if (it != headers_.end()) headers_.erase(it);
        return;
    }
    if (it != headers_.end()) {
        it->second = std::move(value);
    } else {
        headers_.emplace_back(std::string(name), std::move(value));
    }
}

void URLRequest::addValue(std::string_view value, std::string_view name) {
    auto it =
        std::ranges::find_if(headers_, [&](const auto& h) { return sameName(h.first, name); });
    if (it == headers_.end()) {
        headers_.emplace_back(std::string(name), std::string(value));
    } else {
        it->second.append(", ").append(value);
    }
}

}  // namespace platform
