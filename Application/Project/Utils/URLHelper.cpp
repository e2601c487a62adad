#include "Application/Project/Utils/URLHelper.h"

#include <string_view>
#include <vector>

#include "platform/foundation/Strings.h"

namespace application {

namespace {

bool unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (true) {
        std::size_t end = text.find(separator, start);
        pieces.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) return pieces;
        start = end + 1;
    }
}

std::string textForm(const platform::Value& value) {
    if (value.isString() || value.isNumber()) return value.stringValue();
    return {};
}

}  // namespace

std::string URLHelper::StringEncode(const std::optional<std::string>& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    if (!text) return out;
    for (unsigned char c : *text) {
        if (unreserved(c)) {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

std::optional<std::string> URLHelper::StringDecode(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%') {
            if (i + 2 >= text.size()) return std::nullopt;
            int high = hexValue(text[i + 1]);
            int low = hexValue(text[i + 2]);
            if (high < 0 || low < 0) return std::nullopt;
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            out += c;
        }
    }
    if (!platform::strings::isValidUTF8(out)) return std::nullopt;
    return out;
}

std::string URLHelper::URLEncode(const std::string& base, const platform::Value& data) {
    std::string out = base;
    if (!base.empty()) out += '?';
    const platform::Dictionary* pairs = data.dictionaryEntries();
    if (!pairs) return out;
    bool first = true;
    for (const auto& [key, value] : *pairs) {
        if (!first) out += '&';
        first = false;
        out += StringEncode(key) + "=" + StringEncode(textForm(value));
    }
    return out;
}

std::pair<std::string, platform::Value> URLHelper::URLDecode(
    const std::optional<std::string>& url) {
    if (!url) return {std::string(), platform::Value::null()};
    const std::size_t mark = url->find('?');
    if (mark == std::string::npos) return {*url, platform::Value::null()};
    platform::Value query = platform::Value::dictionary();
    for (std::string_view piece : split(std::string_view(*url).substr(mark + 1), '&')) {
        if (piece.empty()) continue;
        std::vector<std::string_view> parts = split(piece, '=');
        std::optional<std::string> key = StringDecode(std::string(parts[0]));
        if (!key) continue;
        std::optional<std::string> value =
            parts.size() > 1 ? StringDecode(std::string(parts[1])) : std::optional<std::string>("");
        if (!value) {
            query.remove(*key);
            continue;
        }
        query.set(*key, platform::Value(std::move(*value)));
    }
    return {url->substr(0, mark), std::move(query)};
}

}  // namespace application
