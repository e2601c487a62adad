#include "platform/foundation/StringsFile.h"

#include <cstdint>
#include <fstream>
#include <sstream>

#include "platform/foundation/Strings.h"

namespace platform {

namespace {

constexpr std::size_t kMaxFileBytes = 16 * 1024 * 1024;

bool isHighSurrogate(std::uint32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLowSurrogate(std::uint32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

std::optional<std::string> utf16ToUtf8(std::string_view bytes, bool bigEndian) {
    if (bytes.size() % 2 != 0) return std::nullopt;
    std::string out;
    out.reserve(bytes.size());
    auto unit = [&](std::size_t i) -> std::uint32_t {
        auto a = static_cast<unsigned char>(bytes[i]);
        auto b = static_cast<unsigned char>(bytes[i + 1]);
        return bigEndian ? (a << 8 | b) : (b << 8 | a);
    };
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        std::uint32_t u = unit(i);
        if (isHighSurrogate(u)) {
            if (i + 3 >= bytes.size() || !isLowSurrogate(unit(i + 2))) return std::nullopt;
            u = 0x10000 + ((u - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
            i += 2;
        } else if (isLowSurrogate(u)) {
            return std::nullopt;
        }
        platform::strings::appendUTF8(out, u);
    }
    return out;
}

std::optional<std::string> decodeText(std::string_view bytes, std::string* error) {
    auto starts = [&](std::string_view prefix) { return bytes.substr(0, prefix.size()) == prefix; };
    std::optional<std::string> text;
    if (starts("\xEF\xBB\xBF")) {
        text = std::string(bytes.substr(3));
    } else if (starts("\xFF\xFE")) {
        text = utf16ToUtf8(bytes.substr(2), false);
    } else if (starts("\xFE\xFF")) {
        text = utf16ToUtf8(bytes.substr(2), true);
    } else if (bytes.size() >= 2 && bytes.size() % 2 == 0 && bytes[0] != 0 && bytes[1] == 0) {
        text = utf16ToUtf8(bytes, false);
    } else if (bytes.size() >= 2 && bytes.size() % 2 == 0 && bytes[0] == 0 && bytes[1] != 0) {
        text = utf16ToUtf8(bytes, true);
    } else {
        text = std::string(bytes);
    }
    if (!text || !platform::strings::isValidUTF8(*text)) {
        if (error) *error = "strings file is neither UTF-8 nor UTF-16";
        return std::nullopt;
    }
    return text;
}

class Parser {
  public:
    Parser(std::string_view text, std::string* error) : text_(text), error_(error) {}

    std::optional<StringsTable> run() {
        StringsTable table;
        for (;;) {
            if (!skipSpaceAndComments()) return std::nullopt;
            if (at_ >= text_.size()) return table;
            std::string key;
            if (!readString(key)) return std::nullopt;
            if (!skipSpaceAndComments()) return std::nullopt;
            std::string value = key;
            if (peek() == '=') {
                ++at_;
                if (!skipSpaceAndComments()) return std::nullopt;
                value.clear();
                if (!readString(value)) return std::nullopt;
                if (!skipSpaceAndComments()) return std::nullopt;
            }
            if (peek() != ';') return fail("expected \";\"");
            ++at_;
            table[std::move(key)] = std::move(value);
        }
    }

  private:
    char peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }

    std::nullopt_t fail(const std::string& message) {
        if (error_) {
            std::size_t line = 1;
            for (std::size_t i = 0; i < at_ && i < text_.size(); ++i) line += text_[i] == '\n';
            *error_ = "strings file line " + std::to_string(line) + ": " + message;
        }
        return std::nullopt;
    }

    bool skipSpaceAndComments() {
        while (at_ < text_.size()) {
            char c = text_[at_];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
                ++at_;
            } else if (text_.substr(at_, 2) == "//") {
                while (at_ < text_.size() && text_[at_] != '\n') ++at_;
            } else if (text_.substr(at_, 2) == "/*") {
                std::size_t end = text_.find("*/", at_ + 2);
                if (end == std::string_view::npos) {
                    fail("unterminated comment");
                    return false;
                }
                at_ = end + 2;
            } else {
                return true;
            }
        }
        return true;
    }

    static bool isUnquotedChar(char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '$' || c == '+' || c == '/' || c == ':' || c == '.' || c == '-';
    }

    bool readString(std::string& out) {
        if (peek() == '"') return readQuoted(out);
        std::size_t start = at_;
        while (at_ < text_.size() && isUnquotedChar(text_[at_])) {
            if (text_.substr(at_, 2) == "//" || text_.substr(at_, 2) == "/*") break;
            ++at_;
        }
        if (at_ == start) {
            fail("expected a string");
            return false;
        }
        out.assign(text_.substr(start, at_ - start));
        return true;
    }

    int hexValue(char c) const {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    // \U followed by up to four hexadecimal digits: one UTF-16 unit.
    std::uint32_t readUnicodeUnit() {
        std::uint32_t unit = 0;
        for (int k = 0; k < 4 && at_ < text_.size() && hexValue(text_[at_]) >= 0; ++k) {
            unit = unit * 16 + static_cast<std::uint32_t>(hexValue(text_[at_++]));
        }
        return unit;
    }

    bool readQuoted(std::string& out) {
        ++at_;  // opening quote
        while (at_ < text_.size()) {
            char c = text_[at_++];
            if (c == '"') return true;
            if (c != '\\') {
                out.push_back(c);
                continue;
            }
            if (at_ >= text_.size()) break;
            char e = text_[at_++];
            switch (e) {
                case 'n':
                    out.push_back('\n');
                    break;
                case 't':
                    out.push_back('\t');
                    break;
                case 'r':
                    out.push_back('\r');
                    break;
                case 'a':
                    out.push_back('\a');
                    break;
                case 'b':
                    out.push_back('\b');
                    break;
                case 'f':
                    out.push_back('\f');
                    break;
                case 'v':
                    out.push_back('\v');
                    break;
                case 'U':
                case 'u': {
                    std::uint32_t unit = readUnicodeUnit();
                    if (isHighSurrogate(unit) && text_.substr(at_, 2) == "\\U") {
                        std::size_t save = at_;
                        at_ += 2;
                        std::uint32_t low = readUnicodeUnit();
                        if (isLowSurrogate(low)) {
                            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                        } else {
                            at_ = save;
                        }
                    }
                    if (unit == 0 || isHighSurrogate(unit) || isLowSurrogate(unit)) {
                        unit = 0xFFFD;
                    }
                    platform::strings::appendUTF8(out, unit);
                    break;
                }
                default:
                    if (e >= '0' && e <= '7') {
                        std::uint32_t v = static_cast<std::uint32_t>(e - '0');
                        for (int k = 0;
                             k < 2 && at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '7';
                             ++k) {
                            v = v * 8 + static_cast<std::uint32_t>(text_[at_++] - '0');
                        }
                        platform::strings::appendUTF8(out, v == 0 ? 0xFFFD : v);
                    } else {
                        out.push_back(e);  // \" \\ \' and anything else stand for themselves
                    }
            }
        }
        fail("unterminated string");
        return false;
    }

    std::string_view text_;
    std::string* error_;
    std::size_t at_ = 0;
};

}  // namespace

std::optional<StringsTable> StringsFile::parse(std::string_view bytes, std::string* error) {
    auto text = decodeText(bytes, error);
    if (!text) return std::nullopt;
    auto table = Parser(*text, error).run();
    if (table && error) error->clear();
    return table;
}

std::optional<StringsTable> StringsFile::readFile(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot read " + path;
        return std::nullopt;
    }
    std::ostringstream all;
    all << in.rdbuf();
    std::string bytes = all.str();
    if (bytes.size() > kMaxFileBytes) {
        if (error) *error = path + " is too large for a strings file";
        return std::nullopt;
    }
    return parse(bytes, error);
}

}  // namespace platform
