// JSON reading and writing of Values. Reading goes through the JSON library's event (SAX)
// interface straight into Values, so no second document tree is built and our own stack of open
// containers bounds the nesting; the library's parser itself does not recurse. Writing is ours,
// so that the output follows Value's own rules (order kept, integers versus doubles, bytes and
// dates).

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/foundation/IeeeDoubles.h"
#include "platform/foundation/Value.h"

namespace platform {

namespace {

class ValueBuilder {
  public:
    using json = nlohmann::json;

    bool null() { return add(Value(nullptr)); }
    bool boolean(bool b) { return add(Value(b)); }
    bool number_integer(json::number_integer_t i) { return add(Value(i)); }
    bool number_unsigned(json::number_unsigned_t u) {
        if (u > static_cast<json::number_unsigned_t>(INT64_MAX))
            return add(Value(static_cast<double>(u)));
        return add(Value(static_cast<std::int64_t>(u)));
    }
    bool number_float(json::number_float_t d, const json::string_t&) { return add(Value(d)); }
    bool string(json::string_t& s) { return add(Value(std::move(s))); }
    bool binary(json::binary_t& b) { return add(Value(platform::Bytes(b.begin(), b.end()))); }

    bool start_object(std::size_t) { return open(true); }
    bool key(json::string_t& k) {
        stack_.back().key = std::move(k);
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(false); }
    bool end_array() { return close(); }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) {
        // The library's messages start with an "[json.exception...]" tag that means nothing to
        // whoever reads our logs.
        std::string what = ex.what();
        auto tagEnd = what.find("] ");
        error_ = tagEnd == std::string::npos ? what : what.substr(tagEnd + 2);
        return false;
    }

    Value takeResult() { return std::move(result_); }
    const std::string& error() const { return error_; }

  private:
    struct Frame {
        bool isObject = false;
        platform::Array array;
        platform::Dictionary dictionary;
        std::string key;
    };

    bool open(bool isObject) {
        if (stack_.size() >= static_cast<std::size_t>(Value::kMaxJSONDepth)) {
            error_ = "nesting deeper than " + std::to_string(Value::kMaxJSONDepth) + " levels";
            return false;
        }
        stack_.emplace_back();
        stack_.back().isObject = isObject;
        return true;
    }

    bool close() {
        Frame frame = std::move(stack_.back());
        stack_.pop_back();
        if (frame.isObject) return add(Value(std::move(frame.dictionary)));
        return add(Value(std::move(frame.array)));
    }

    bool add(Value v) {
        if (stack_.empty()) {
            result_ = std::move(v);
        } else if (stack_.back().isObject) {
            // A repeated key keeps its first position and takes the last value.
            stack_.back().dictionary.set(std::move(stack_.back().key), std::move(v));
        } else {
            stack_.back().array.push_back(std::move(v));
        }
        return true;
    }

    std::vector<Frame> stack_;
    Value result_;
    std::string error_;
};

// ---- writing ----

constexpr char kHex[] = "0123456789abcdef";

// Length of the well-formed UTF-8 sequence starting at s[i], or 0 when it is not one
// (overlong forms, surrogates and code points past U+10FFFF are not well formed).
std::size_t utf8SequenceLength(std::string_view s, std::size_t i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = byte(i);
    std::size_t left = s.size() - i;
    auto cont = [&](std::size_t k) { return (byte(i + k) & 0xC0) == 0x80; };
    if (c < 0x80) return 1;
    if (c >= 0xC2 && c <= 0xDF) return left >= 2 && cont(1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (left < 3 || !cont(1) || !cont(2)) return 0;
        unsigned char c1 = byte(i + 1);
        if (c == 0xE0 && c1 < 0xA0) return 0;   // overlong
        if (c == 0xED && c1 >= 0xA0) return 0;  // surrogate
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (left < 4 || !cont(1) || !cont(2) || !cont(3)) return 0;
        unsigned char c1 = byte(i + 1);
        if (c == 0xF0 && c1 < 0x90) return 0;   // overlong
        if (c == 0xF4 && c1 >= 0x90) return 0;  // past U+10FFFF
        return 4;
    }
    return 0;
}

void writeString(std::string_view s, std::string& out) {
    out.push_back('"');
    for (std::size_t i = 0; i < s.size();) {
        // A run of characters written as they are goes out in one append.
        std::size_t plain = i;
        while (plain < s.size()) {
            const auto b = static_cast<unsigned char>(s[plain]);
            if (b < 0x20 || b >= 0x7F || b == '"' || b == '\\') break;
            ++plain;
        }
        if (plain > i) {
            out.append(s.data() + i, plain - i);
            i = plain;
            continue;
        }
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80) {
            // Text kept as UTF-8; bytes that are not UTF-8 cannot be written as JSON, so each
            // becomes U+FFFD and the output always reads back.
            std::size_t n = utf8SequenceLength(s, i);
            if (n == 0) {
                out += "\xEF\xBF\xBD";
                i += 1;
            } else {
                out.append(s.substr(i, n));
                i += n;
            }
            continue;
        }
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    out += "\\u00";
                    out.push_back(kHex[c >> 4]);
                    out.push_back(kHex[c & 0xF]);
                } else {
                    out.push_back(static_cast<char>(c));
                }
        }
        ++i;
    }
    out.push_back('"');
}

// Shortest text that reads back as the same double (whole numbers aside, see below). A double
// always keeps a fraction or an exponent so that it reads back as a double, not as an integer.
void writeDouble(double d, std::string& out, bool keepDoubleMark) {
    if (!std::isfinite(d)) {
        out += "null";
        return;
    }
    const ScopedIeeeDoubles ieee;  // a subnormal must not read as 0 below
    char buf[64];
    std::to_chars_result res;
    // Whole numbers in plain digits (what a server reading seconds or amounts expects), even
    // where an exponent form would be shorter; they are exact, so they still read back equal.
    if (d == std::trunc(d) && std::fabs(d) < 9.2e18 && !(d == 0 && std::signbit(d)))
        res = std::to_chars(buf, buf + sizeof buf, static_cast<std::int64_t>(d));
    else
        res = std::to_chars(buf, buf + sizeof buf, d);
    std::string_view text(buf, static_cast<std::size_t>(res.ptr - buf));
    out.append(text);
    if (keepDoubleMark && text.find_first_of(".e") == std::string_view::npos) out += ".0";
}

void writeBase64(const platform::Bytes& bytes, std::string& out) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    out.push_back('"');
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        std::uint32_t n = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        out.push_back(kAlphabet[(n >> 18) & 63]);
        out.push_back(kAlphabet[(n >> 12) & 63]);
        out.push_back(kAlphabet[(n >> 6) & 63]);
        out.push_back(kAlphabet[n & 63]);
    }
    std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        std::uint32_t n = bytes[i] << 16;
        if (rest == 2) n |= bytes[i + 1] << 8;
        out.push_back(kAlphabet[(n >> 18) & 63]);
        out.push_back(kAlphabet[(n >> 12) & 63]);
        out.push_back(rest == 2 ? kAlphabet[(n >> 6) & 63] : '=');
        out.push_back('=');
    }
    out.push_back('"');
}

void newline(std::string& out, int level) {
    out.push_back('\n');
    out.append(static_cast<std::size_t>(level) * 2, ' ');
}

void write(const Value& v, std::string& out, bool pretty, int level) {
    using T = Value::Type;
    switch (v.type()) {
        case T::Absent:
        case T::Null:
            out += "null";
            return;
        case T::Bool:
            out += v.boolValue() ? "true" : "false";
            return;
        case T::Integer:
            out += std::to_string(v.intValue());
            return;
        case T::Double:
            writeDouble(v.doubleValue(), out, true);
            return;
        case T::Date:
            writeDouble(v.doubleValue(), out, false);
            return;
        case T::String:
            writeString(*v.string(), out);
            return;
        case T::Bytes:
            writeBase64(*v.bytes(), out);
            return;
        case T::Array: {
            const platform::Array& items = *v.arrayItems();
            out.push_back('[');
            bool first = true;
            for (const Value& item : items) {
                if (!first) out.push_back(',');
                first = false;
                if (pretty) newline(out, level + 1);
                write(item, out, pretty, level + 1);
            }
            if (pretty && !items.empty()) newline(out, level);
            out.push_back(']');
            return;
        }
        case T::Dictionary: {
            const platform::Dictionary& entries = *v.dictionaryEntries();
            out.push_back('{');
            bool first = true;
            for (const auto& [key, item] : entries) {
                if (!first) out.push_back(',');
                first = false;
                if (pretty) newline(out, level + 1);
                writeString(key, out);
                out += pretty ? ": " : ":";
                write(item, out, pretty, level + 1);
            }
            if (pretty && !entries.empty()) newline(out, level);
            out.push_back('}');
            return;
        }
    }
}

}  // namespace

std::optional<Value> Value::fromJSON(std::string_view text, std::string* error) {
    ValueBuilder builder;
    bool ok = false;
    try {
        ok = nlohmann::json::sax_parse(text.begin(), text.end(), &builder,
                                       nlohmann::json::input_format_t::json, true, false);
    } catch (const std::exception& e) {
        // The event interface reports syntax errors itself; anything thrown is exhaustion.
        if (error) *error = std::string("JSON could not be read: ") + e.what();
        return std::nullopt;
    }
    if (!ok) {
        if (error) *error = builder.error().empty() ? "malformed JSON" : builder.error();
        return std::nullopt;
    }
    return builder.takeResult();
}

std::string Value::toJSON(JSONStyle style) const {
    std::string out;
    write(*this, out, style == JSONStyle::Pretty, 0);
    return out;
}

}  // namespace platform
