#include "platform/xml/PropertyList.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <fstream>

#include "platform/foundation/FileUtil.h"
#include "platform/foundation/IeeeDoubles.h"
#include "platform/security/Base64.h"
#include "platform/xml/XmlDocument.h"

namespace platform {

namespace {

constexpr std::size_t kMaxFileBytes = 64 * 1024 * 1024;
constexpr int kMaxDepth = 256;
// The dates a four-digit year can write: 0001-01-01T00:00:00Z to 9999-12-31T23:59:59Z.
constexpr std::int64_t kFirstDate = -62135596800;
constexpr std::int64_t kLastDate = 253402300799;

bool fail(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return false;
}

// --- reading -------------------------------------------------------------------------------

std::string_view trimmed(std::string_view s) {
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

std::optional<std::int64_t> parseInteger(std::string_view text) {
    text = trimmed(text);
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty()) return std::nullopt;
    std::uint64_t magnitude = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (negative) {
        if (magnitude > static_cast<std::uint64_t>(INT64_MAX) + 1) return std::nullopt;
        return static_cast<std::int64_t>(0 - magnitude);
    }
    if (magnitude > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<std::int64_t>(magnitude);
}

std::optional<double> parseReal(std::string_view text) {
    text = trimmed(text);
    if (text == "nan" || text == "NaN") return std::nan("");
    if (text == "+infinity" || text == "infinity" || text == "inf" || text == "+inf") {
        return INFINITY;
    }
    if (text == "-infinity" || text == "-inf") return -INFINITY;
    if (!text.empty() && text[0] == '+') text.remove_prefix(1);
    double d = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), d);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return d;
}

std::optional<Value> readValue(const XmlNode& node, int depth, std::string* error) {
    if (depth > kMaxDepth) {
        fail(error, "property list nested too deeply");
        return std::nullopt;
    }
    const std::string name = node.name();
    if (name == "string") return Value(node.text());
    if (name == "true") return Value(true);
    if (name == "false") return Value(false);
    if (name == "integer") {
        if (auto i = parseInteger(node.text())) return Value(*i);
        fail(error, "bad integer: " + node.text());
        return std::nullopt;
    }
    if (name == "real") {
        if (auto d = parseReal(node.text())) return Value(*d);
        fail(error, "bad real: " + node.text());
        return std::nullopt;
    }
    if (name == "date") {
        if (auto d = PropertyList::parseDate(trimmed(node.text()))) return Value(*d);
        fail(error, "bad date: " + node.text());
        return std::nullopt;
    }
    if (name == "data") {
        if (auto b = Base64::decodeIgnoringWhitespace(node.text())) return Value(std::move(*b));
        fail(error, "bad Base64 data");
        return std::nullopt;
    }
    if (name == "array") {
        Array items;
        for (const XmlNode& child : node.children()) {
            auto item = readValue(child, depth + 1, error);
            if (!item) return std::nullopt;
            items.push_back(std::move(*item));
        }
        return Value(std::move(items));
    }
    if (name == "dict") {
        Dictionary dict;
        std::vector<XmlNode> children = node.children();
        for (std::size_t i = 0; i < children.size(); i += 2) {
            if (children[i].name() != "key" || i + 1 >= children.size()) {
                fail(error, "dict entries must be a key followed by a value");
                return std::nullopt;
            }
            auto value = readValue(children[i + 1], depth + 1, error);
            if (!value) return std::nullopt;
            dict.set(children[i].text(), std::move(*value));
        }
        return Value(std::move(dict));
    }
    fail(error, "unknown property list element <" + name + ">");
    return std::nullopt;
}

// --- writing -------------------------------------------------------------------------------

// XML 1.0 carries valid UTF-8 except most C0 controls.
bool isXmlText(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
            ++i;
            continue;
        }
        int length = (c >= 0xF0 && c <= 0xF4) ? 4 : (c >= 0xE0) ? 3 : (c >= 0xC2) ? 2 : 0;
        if (c >= 0xF5) length = 0;
        if (length == 0 || i + length > s.size()) return false;
        std::uint32_t cp = c & (0x7F >> length);
        for (int k = 1; k < length; ++k) {
            auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if ((length == 3 && cp < 0x800) || (length == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFFFE || cp == 0xFFFF) {
            return false;
        }
        i += static_cast<std::size_t>(length);
    }
    return true;
}

void appendEscaped(std::string& out, std::string_view s) {
    for (char c : s) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '\r':
                out += "&#13;";  // a bare CR would come back as LF
                break;
            default:
                out.push_back(c);
        }
    }
}

std::string formatReal(double d) {
    if (std::isnan(d)) return "nan";
    if (std::isinf(d)) return d > 0 ? "+infinity" : "-infinity";
    const ScopedIeeeDoubles ieee;  // a subnormal must not read as 0 below
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, d);
    return std::string(buf, res.ptr);
}

bool writeValue(std::string& out, const Value& value, int indent, std::string* error) {
    if (indent > kMaxDepth) return fail(error, "value nested too deeply");
    const std::string tabs(static_cast<std::size_t>(indent), '\t');
    switch (value.type()) {
        case Value::Type::Absent:
        case Value::Type::Null:
            return fail(error, "property lists cannot hold null");
        case Value::Type::Bool:
            out += tabs + (value.boolValue() ? "<true/>\n" : "<false/>\n");
            return true;
        case Value::Type::Integer:
            out += tabs + "<integer>" + std::to_string(value.intValue()) + "</integer>\n";
            return true;
        case Value::Type::Double:
            out += tabs + "<real>" + formatReal(value.doubleValue()) + "</real>\n";
            return true;
        case Value::Type::String: {
            const std::string& s = *value.string();
            if (!isXmlText(s)) return fail(error, "text that XML cannot carry");
            out += tabs + "<string>";
            appendEscaped(out, s);
            out += "</string>\n";
            return true;
        }
        case Value::Type::Bytes:
            out += tabs + "<data>" + Base64::encode(*value.bytes()) + "</data>\n";
            return true;
        case Value::Type::Date: {
            auto text = PropertyList::formatDate(*value.date());
            if (!text) return fail(error, "date outside the years 1 to 9999");
            out += tabs + "<date>" + *text + "</date>\n";
            return true;
        }
        case Value::Type::Array: {
            const Array& items = *value.arrayItems();
            if (items.empty()) {
                out += tabs + "<array/>\n";
                return true;
            }
            out += tabs + "<array>\n";
            for (const Value& item : items) {
                if (!writeValue(out, item, indent + 1, error)) return false;
            }
            out += tabs + "</array>\n";
            return true;
        }
        case Value::Type::Dictionary: {
            const Dictionary& dict = *value.dictionaryEntries();
            if (dict.empty()) {
                out += tabs + "<dict/>\n";
                return true;
            }
            out += tabs + "<dict>\n";
            for (const auto& [key, item] : dict) {
                if (!isXmlText(key)) return fail(error, "key that XML cannot carry");
                out += tabs + "\t<key>";
                appendEscaped(out, key);
                out += "</key>\n";
                if (!writeValue(out, item, indent + 1, error)) return false;
            }
            out += tabs + "</dict>\n";
            return true;
        }
    }
    return fail(error, "unknown value type");
}

}  // namespace

std::optional<Value> PropertyList::parse(std::string_view xml, std::string* error) {
    if (xml.substr(0, 6) == "bplist") {
        fail(error, "binary property lists are not supported");
        return std::nullopt;
    }
    auto doc = XmlDocument::parse(xml, error);
    if (!doc) return std::nullopt;
    XmlNode root = doc->root();
    if (root.name() == "plist") {
        std::vector<XmlNode> children = root.children();
        if (children.size() != 1) {
            fail(error, "a property list holds exactly one value");
            return std::nullopt;
        }
        return readValue(children[0], 0, error);
    }
    return readValue(root, 0, error);
}

std::optional<Value> PropertyList::readFile(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        fail(error, "cannot read " + path);
        return std::nullopt;
    }
    std::string content;
    char buffer[65536];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        content.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (content.size() > kMaxFileBytes) {
            fail(error, path + " is too large for a property list");
            return std::nullopt;
        }
    }
    return parse(content, error);
}

std::optional<std::string> PropertyList::serialize(const Value& value, std::string* error) {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n";
    if (!writeValue(out, value, 0, error)) return std::nullopt;
    out += "</plist>\n";
    return out;
}

bool PropertyList::writeFile(const std::string& path, const Value& value, std::string* error) {
    auto text = serialize(value, error);
    if (!text) return false;
    return writeFileAtomically(path, Bytes(text->begin(), text->end()), error);
}

std::optional<std::string> PropertyList::formatDate(Date date) {
    double whole = std::floor(date.secondsSince1970);  // false for NaN as well
    if (!(whole >= kFirstDate && whole <= kLastDate)) return std::nullopt;
    std::time_t seconds = static_cast<std::time_t>(whole);
    std::tm utc{};
    if (!gmtime_r(&seconds, &utc)) return std::nullopt;
    // Written by hand: strftime's %Y leaves years below 1000 unpadded. The dates allowed give
    // 20 characters, but the buffer holds the widest text any field values could give (73 with
    // its end), so nothing is ever cut whatever gmtime_r fills in.
    char buf[80];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return std::string(buf);
}

std::optional<Date> PropertyList::parseDate(std::string_view text) {
    // YYYY-MM-DDTHH:MM:SS, optional fraction, then Z or +hh:mm / -hh:mm.
    auto number = [&](std::size_t at, std::size_t width) -> std::optional<int> {
        if (at + width > text.size()) return std::nullopt;
        int v = 0;
        for (std::size_t i = at; i < at + width; ++i) {
            if (text[i] < '0' || text[i] > '9') return std::nullopt;
            v = v * 10 + (text[i] - '0');
        }
        return v;
    };
    auto year = number(0, 4), month = number(5, 2), day = number(8, 2);
    auto hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
    if (!year || !month || !day || !hour || !minute || !second || text[4] != '-' ||
        text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':') {
        return std::nullopt;
    }
    if (*month < 1 || *month > 12 || *day < 1 || *day > 31 || *hour > 23 || *minute > 59 ||
        *second > 60) {
        return std::nullopt;
    }
    std::size_t at = 19;
    double fraction = 0;
    if (at < text.size() && text[at] == '.') {
        double scale = 0.1;
        ++at;
        std::size_t start = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            fraction += (text[at] - '0') * scale;
            scale /= 10;
            ++at;
        }
        if (at == start) return std::nullopt;
    }
    int offset = 0;
    if (at < text.size() && text[at] == 'Z') {
        ++at;
    } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        auto oh = number(at + 1, 2), om = number(at + 4, 2);
        if (!oh || !om || at + 3 >= text.size() || text[at + 3] != ':') return std::nullopt;
        offset = (*oh * 3600 + *om * 60) * (text[at] == '-' ? -1 : 1);
        at += 6;
    } else {
        return std::nullopt;
    }
    if (at != text.size()) return std::nullopt;
    std::tm utc{};
    utc.tm_year = *year - 1900;
    utc.tm_mon = *month - 1;
    utc.tm_mday = *day;
    utc.tm_hour = *hour;
    utc.tm_min = *minute;
    utc.tm_sec = *second;
    std::time_t seconds = timegm(&utc) - offset;
    // An offset can carry the first or the last year past the writable range.
    if (seconds < kFirstDate || seconds > kLastDate) return std::nullopt;
    return Date{static_cast<double>(seconds) + fraction};
}

}  // namespace platform
