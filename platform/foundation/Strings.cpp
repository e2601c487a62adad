#include "platform/foundation/Strings.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <limits>
#include <memory>

namespace platform::strings {

namespace {

constexpr char32_t kInvalid = 0xFFFFFFFF;
constexpr char32_t kReplacement = 0xFFFD;
constexpr char kHex[] = "0123456789ABCDEF";

// Decodes the character at `i` and moves past it. A byte that does not begin a well-formed
// sequence (overlong forms, surrogates and values above U+10FFFF are not well-formed) gives
// kInvalid and is passed over alone, so the next byte is read afresh.
char32_t decodeNext(std::string_view s, std::size_t& i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char b0 = byte(i);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    std::size_t need = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    char32_t cp = 0;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        cp = b0 & 0x0F;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        cp = b0 & 0x07;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        ++i;
        return kInvalid;
    }
    if (i + need >= s.size()) {
        ++i;
        return kInvalid;
    }
    for (std::size_t k = 1; k <= need; ++k) {
        unsigned char b = byte(i + k);
        unsigned char min = k == 1 ? lo : 0x80;
        unsigned char max = k == 1 ? hi : 0xBF;
        if (b < min || b > max) {
            ++i;
            return kInvalid;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    i += need + 1;
    return cp;
}

void encodeUTF8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool isAlnum(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Characters a URL may carry as they are, following the platform's URL escaping, which is
// based on RFC 2396:
//   kept:    A-Z a-z 0-9
//            unreserved marks   - _ . ! ~ * ' ( )
//            reserved           ; / ? : @ & = + $ ,
//            "%"                so that escapes already in the text stay single
//   escaped: control characters 0x00-0x1F and 0x7F, space, all bytes of non-ASCII characters,
//            the excluded delimiters " # < >  (RFC 2396 2.4.3; "#" is escaped by the platform
//            too, a known trait of its URL escaping), and the unwise characters
//            { } | \ ^ [ ] `  ("[" and "]" are not legal under RFC 2396, which predates their
//            use for IPv6 hosts).
bool isURLLegal(unsigned char c) {
    if (isAlnum(c)) return true;
    switch (c) {
        case '-':
        case '_':
        case '.':
        case '!':
        case '~':
        case '*':
        case '\'':
        case '(':
        case ')':
        case ';':
        case '/':
        case '?':
        case ':':
        case '@':
        case '&':
        case '=':
        case '+':
        case '$':
        case ',':
        case '%':
            return true;
        default:
            return false;
    }
}

bool isUnreserved(unsigned char c) {
    return isAlnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

template <class Keep>
std::string escapeBytes(std::string_view text, Keep keep) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        if (keep(c)) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isWhiteSpaceOrNewline(char32_t cp) {
    if (cp == kInvalid) return false;
    if ((cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85) return true;
    auto type = u_charType(static_cast<UChar32>(cp));
    return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

icu::UnicodeString toICU(std::string_view text) {
    return icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
}

std::string fromICU(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace

// ---- Percent escaping ----

std::string percentEscape(std::string_view text) { return escapeBytes(text, isURLLegal); }

std::string percentEscapeComponent(std::string_view text) {
    return escapeBytes(text, isUnreserved);
}

std::optional<std::string> percentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size()) return std::nullopt;
        int hi = hexValue(text[i + 1]);
        int lo = hexValue(text[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>((hi << 4) | lo);
        i += 2;
    }
    if (!isValidUTF8(out)) return std::nullopt;
    return out;
}

std::optional<std::string> percentDecodeForm(std::string_view text) {
    std::string spaced(text);
    for (char& c : spaced)
        if (c == '+') c = ' ';
    return percentDecode(spaced);
}

// ---- UTF-8 and UTF-16 ----

bool isValidUTF8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size())
        if (decodeNext(text, i) == kInvalid) return false;
    return true;
}

std::size_t codePointCount(std::string_view text) {
    std::size_t count = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        decodeNext(text, i);
        ++count;
    }
    return count;
}

std::size_t utf16Length(std::string_view text) {
    std::size_t units = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        char32_t cp = decodeNext(text, i);
        units += (cp != kInvalid && cp >= 0x10000) ? 2 : 1;
    }
    return units;
}

std::string utf16Substring(std::string_view text, std::size_t start, std::size_t length) {
    std::size_t end = length > std::numeric_limits<std::size_t>::max() - start
                          ? std::numeric_limits<std::size_t>::max()
                          : start + length;
    std::string out;
    std::size_t unit = 0;
    std::size_t i = 0;
    while (i < text.size() && unit < end) {
        std::size_t begin = i;
        char32_t cp = decodeNext(text, i);
        std::size_t width = (cp != kInvalid && cp >= 0x10000) ? 2 : 1;
        if (unit >= start && unit + width <= end) {
            if (cp == kInvalid)
                encodeUTF8(out, kReplacement);
            else
                out.append(text.substr(begin, i - begin));
        }
        unit += width;
    }
    return out;
}

std::u16string toUTF16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        char32_t cp = decodeNext(text, i);
        if (cp == kInvalid) cp = kReplacement;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

std::string fromUTF16(std::u16string_view text) {
    std::string out;
    out.reserve(text.size() * 3);
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t u = text[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            encodeUTF8(out, 0x10000 + ((u - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            encodeUTF8(out, kReplacement);
        } else {
            encodeUTF8(out, u);
        }
    }
    return out;
}

std::string sanitizeUTF8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t begin = i;
        if (decodeNext(text, i) == kInvalid)
            encodeUTF8(out, kReplacement);
        else
            out.append(text.substr(begin, i - begin));
    }
    return out;
}

// ---- Characters as a reader sees them ----

namespace {

// The text's clusters through ICU's character break iterator, read in place (no copy of a
// long text). One iterator per thread: making one costs far more than asking it.
class Graphemes {
  public:
    explicit Graphemes(std::string_view text) {
        thread_local std::unique_ptr<icu::BreakIterator> shared;
        UErrorCode status = U_ZERO_ERROR;
        if (!shared) {
            shared.reset(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
            if (U_FAILURE(status)) shared.reset();
        }
        // Offsets are 32-bit to ICU; a text beyond that is stepped by code points instead.
        if (!shared || text.size() > static_cast<std::size_t>(INT32_MAX)) return;
        status = U_ZERO_ERROR;
        utext_openUTF8(&text_, text.data(), static_cast<int64_t>(text.size()), &status);
        if (U_FAILURE(status)) return;
        shared->setText(&text_, status);
        if (U_SUCCESS(status)) it_ = shared.get();
    }
    ~Graphemes() { utext_close(&text_); }
    Graphemes(const Graphemes&) = delete;
    Graphemes& operator=(const Graphemes&) = delete;

    // nullptr when ICU could not be used.
    icu::BreakIterator* get() const { return it_; }
    std::size_t at(int32_t boundary, std::size_t done) const {
        return boundary == icu::BreakIterator::DONE ? done : static_cast<std::size_t>(boundary);
    }

  private:
    UText text_ = UTEXT_INITIALIZER;
    icu::BreakIterator* it_ = nullptr;
};

bool isContinuation(std::string_view s, std::size_t i) {
    return i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80;
}

}  // namespace

std::size_t graphemeStart(std::string_view text, std::size_t n) {
    if (n >= text.size()) return text.size();
    // ICU takes an offset inside a character for the character's start, and then would answer
    // for the cluster before it.
    while (n > 0 && isContinuation(text, n)) --n;
    if (n == 0) return 0;
    Graphemes g(text);
    if (auto* it = g.get()) {
        const auto i = static_cast<int32_t>(n);
        if (it->isBoundary(i)) return n;
        return g.at(it->preceding(i), 0);
    }
    while (n > 0 && isContinuation(text, n)) --n;
    return n;
}

std::size_t previousGraphemeStart(std::string_view text, std::size_t n) {
    n = std::min(n, text.size());
    if (n == 0) return 0;
    if (isContinuation(text, n)) return graphemeStart(text, n);
    Graphemes g(text);
    if (auto* it = g.get()) return g.at(it->preceding(static_cast<int32_t>(n)), 0);
    do --n;
    while (n > 0 && isContinuation(text, n));
    return n;
}

std::size_t nextGraphemeStart(std::string_view text, std::size_t n) {
    if (n >= text.size()) return text.size();
    Graphemes g(text);
    if (auto* it = g.get()) return g.at(it->following(static_cast<int32_t>(n)), text.size());
    do ++n;
    while (n < text.size() && isContinuation(text, n));
    return n;
}

// ---- Everyday helpers ----

std::string trim(std::string_view text) {
    std::size_t first = text.size();
    std::size_t last = 0;  // one past the last byte kept
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t begin = i;
        char32_t cp = decodeNext(text, i);
        if (!isWhiteSpaceOrNewline(cp)) {
            if (first == text.size()) first = begin;
            last = i;
        }
    }
    if (first >= last) return {};
    return std::string(text.substr(first, last - first));
}

bool hasPrefix(std::string_view text, std::string_view prefix) {
    return !prefix.empty() && text.starts_with(prefix);
}

bool hasSuffix(std::string_view text, std::string_view suffix) {
    return !suffix.empty() && text.ends_with(suffix);
}

bool contains(std::string_view text, std::string_view part) {
    return !part.empty() && text.find(part) != std::string_view::npos;
}

std::string replaceAll(std::string_view text, std::string_view target,
                       std::string_view replacement) {
    if (target.empty()) return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    for (;;) {
        std::size_t hit = text.find(target, pos);
        if (hit == std::string_view::npos) break;
        out.append(text.substr(pos, hit - pos));
        out.append(replacement);
        pos = hit + target.size();
    }
    out.append(text.substr(pos));
    return out;
}

std::vector<std::string> split(std::string_view text, std::string_view separator) {
    std::vector<std::string> pieces;
    if (separator.empty()) {
        pieces.emplace_back(text);
        return pieces;
    }
    std::size_t pos = 0;
    for (;;) {
        std::size_t hit = text.find(separator, pos);
        if (hit == std::string_view::npos) break;
        pieces.emplace_back(text.substr(pos, hit - pos));
        pos = hit + separator.size();
    }
    pieces.emplace_back(text.substr(pos));
    return pieces;
}

std::string join(const std::vector<std::string>& pieces, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i) out.append(separator);
        out.append(pieces[i]);
    }
    return out;
}

std::string toLowerASCII(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string toUpperASCII(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string toLower(std::string_view text) {
    return fromICU(toICU(text).toLower(icu::Locale::getRoot()));
}

std::string toUpper(std::string_view text) {
    return fromICU(toICU(text).toUpper(icu::Locale::getRoot()));
}

int compareCaseInsensitive(std::string_view a, std::string_view b) {
    return toICU(a).caseCompare(toICU(b), U_FOLD_CASE_DEFAULT);
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return compareCaseInsensitive(a, b) == 0;
}

std::string foldCaseAndDiacritics(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status) || !nfd) return fromICU(toICU(text).foldCase());
    icu::UnicodeString decomposed = nfd->normalize(toICU(text), status);
    if (U_FAILURE(status)) return fromICU(toICU(text).foldCase());
    icu::UnicodeString bare;
    for (int32_t i = 0; i < decomposed.length();) {
        const UChar32 c = decomposed.char32At(i);
        if (u_charType(c) != U_NON_SPACING_MARK) bare.append(c);
        i += U16_LENGTH(c);
    }
    return fromICU(bare.foldCase());
}

// ---- Numbers from text ----

std::int64_t leadingInteger(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && isSpace(s[i])) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    std::int64_t value = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        int digit = s[i] - '0';
        if (value > (INT64_MAX - digit) / 10) return negative ? INT64_MIN : INT64_MAX;
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

std::int32_t leadingInt32(std::string_view text) {
    std::int64_t v = leadingInteger(text);
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<std::int32_t>(v);
}

double leadingDouble(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && isSpace(s[i])) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    std::size_t mantissa = i;
    std::size_t intDigits = 0, significantIntDigits = 0, fracDigits = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        ++intDigits;
        if (significantIntDigits || s[i] != '0') ++significantIntDigits;
    }
    if (i < s.size() && s[i] == '.') {
        std::size_t j = i + 1;
        for (; j < s.size() && s[j] >= '0' && s[j] <= '9'; ++j) ++fracDigits;
        if (intDigits || fracDigits) i = j;
    }
    if (!intDigits && !fracDigits) return 0;
    std::size_t end = i;
    long exponent = 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t j = i + 1;
        bool expNegative = false;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) expNegative = s[j++] == '-';
        if (j < s.size() && s[j] >= '0' && s[j] <= '9') {
            for (; j < s.size() && s[j] >= '0' && s[j] <= '9'; ++j)
                if (exponent < 100000) exponent = exponent * 10 + (s[j] - '0');
            if (expNegative) exponent = -exponent;
            end = j;
        }
    }
    double value = 0;
    std::errc ec =
        std::from_chars(s.data() + mantissa, s.data() + end, value, std::chars_format::general).ec;
    if (ec == std::errc::result_out_of_range) {
        // Too large gives infinity, too small zero, as the platform's reader saturates.
        bool huge = static_cast<long>(significantIntDigits) + exponent > 0;
        value = huge ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (ec != std::errc()) {
        return 0;
    }
    return negative ? -value : value;
}

bool leadingBool(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && isSpace(s[i])) ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    while (i < s.size() && s[i] == '0') ++i;
    if (i >= s.size()) return false;
    char c = s[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

void appendUTF8(std::string& out, char32_t codePoint) { encodeUTF8(out, codePoint); }

}  // namespace platform::strings
