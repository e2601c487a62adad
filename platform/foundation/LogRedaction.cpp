#include "platform/foundation/LogRedaction.h"

#include <algorithm>
#include <cctype>

#include "platform/foundation/Strings.h"

namespace platform {
namespace {

constexpr std::string_view kMarkers[] = {"password", "pswd", "session",
                                         "userkey",  "ukey", "clientid"};
// How the log writes a line feed of a POST body.
constexpr std::string_view kLineMark = "^||^";

bool isKeyChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

char lowerASCII(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether the ASCII `part` (lower case) stands at p, in any letter case. Byte for byte, so that
// a line of megabytes is scanned in its own time.
bool at(std::string_view s, std::size_t p, std::string_view part) {
    if (p > s.size() || s.size() - p < part.size()) return false;
    for (std::size_t i = 0; i < part.size(); ++i)
        if (lowerASCII(s[p + i]) != lowerASCII(part[i])) return false;
    return true;
}

// Whether a marker can start with this byte.
bool startsMarker(char c) {
    const char l = lowerASCII(c);
    return l == 'p' || l == 's' || l == 'u' || l == 'c';
}

// The quote forms a key or value may be wrapped in: plain, escaped inside a JSON string, or
// percent-encoded.
constexpr std::string_view kQuotes[] = {"\\\"", "%22", "\""};

std::string_view quoteAt(std::string_view s, std::size_t p) {
    for (std::string_view q : kQuotes)
        if (at(s, p, q)) return q;
    return {};
}

std::size_t skipSpaces(std::string_view s, std::size_t p) {
    while (p < s.size() && (s[p] == ' ' || s[p] == '\t')) ++p;
    return p;
}

// End of a quoted value that starts at p (just after the opening quote).
std::size_t quotedValueEnd(std::string_view s, std::size_t p, std::string_view quote) {
    if (quote == "\"") {
        while (p < s.size() && s[p] != '"') p += s[p] == '\\' ? 2 : 1;
        return std::min(p, s.size());
    }
    std::size_t end = s.find(quote, p);
    return end == std::string_view::npos ? s.size() : end;
}

std::size_t plainValueEnd(std::string_view s, std::size_t p, std::string_view stops,
                          bool stopAtPercent) {
    while (p < s.size()) {
        char c = s[p];
        if (stops.find(c) != std::string_view::npos || c == ' ' || c == '\t' || c == '\r' ||
            c == '\n' || at(s, p, kLineMark) || (stopAtPercent && c == '%')) {
            break;
        }
        ++p;
    }
    return p;
}

// Line breaks between a multipart field's header and its value; at least two are needed.
std::size_t skipBlankLine(std::string_view s, std::size_t p, bool& found) {
    int breaks = 0;
    while (p < s.size()) {
        if (s[p] == '\r') {
            ++p;
        } else if (s[p] == '\n') {
            ++p;
            ++breaks;
        } else if (at(s, p, kLineMark)) {
            p += kLineMark.size();
            ++breaks;
        } else {
            break;
        }
    }
    found = breaks >= 2;
    return p;
}

// The value range that belongs to the key ending at p, or an empty range.
std::pair<std::size_t, std::size_t> valueAfterKey(std::string_view s, std::size_t p) {
    std::string_view keyQuote = quoteAt(s, p);
    p += keyQuote.size();
    std::size_t q = skipSpaces(s, p);
    if (q < s.size() && (s[q] == ':' || at(s, q, "%3A"))) {
        q = skipSpaces(s, q + (s[q] == ':' ? 1 : 3));
        std::string_view valueQuote = quoteAt(s, q);
        if (!valueQuote.empty()) {
            std::size_t start = q + valueQuote.size();
            return {start, quotedValueEnd(s, start, valueQuote)};
        }
        return {q, plainValueEnd(s, q, ",}]&", true)};
    }
    if (q < s.size() && (s[q] == '=' || at(s, q, "%3D"))) {
        std::size_t start = q + (s[q] == '=' ? 1 : 3);
        return {start, plainValueEnd(s, start, "&\"", false)};
    }
    if (keyQuote == "\"") {
        bool blankLine = false;
        std::size_t start = skipBlankLine(s, p, blankLine);
        if (blankLine) {
            std::size_t end = start;
            while (end < s.size() && s[end] != '\r' && s[end] != '\n' && !at(s, end, kLineMark))
                ++end;
            return {start, end};
        }
    }
    return {p, p};
}

// The end of a URL's authority that starts at p (just after "://").
std::size_t authorityEnd(std::string_view s, std::size_t p) {
    while (p < s.size()) {
        char c = s[p];
        if (c == '/' || c == '?' || c == '#' || c == ' ' || c == '\t' || c == '"' || c == '\'' ||
            c == '<' || c == '>' || c == '\r' || c == '\n' || at(s, p, kLineMark))
            break;
        ++p;
    }
    return p;
}

// scheme://user:secret@host: the secret goes, the user name stays.
std::string maskURLPasswords(std::string_view line) {
    std::string out;
    std::size_t copied = 0;
    std::size_t p = 0;
    while ((p = line.find("://", p)) != std::string_view::npos) {
        std::size_t start = p + 3;
        std::size_t end = authorityEnd(line, start);
        // The last "@" of this authority only: never a search back through the line before it.
        const std::size_t inAuthority = line.substr(start, end - start).rfind('@');
        const std::size_t at =
            inAuthority == std::string_view::npos ? std::string_view::npos : start + inAuthority;
        if (at != std::string_view::npos) {
            const std::size_t colonInAuthority = line.substr(start, at - start).find(':');
            const std::size_t colon = colonInAuthority == std::string_view::npos
                                          ? std::string_view::npos
                                          : start + colonInAuthority;
            if (colon != std::string_view::npos && at > colon + 1) {
                out.append(line.substr(copied, colon + 1 - copied));
                out.append(kRedactionMask);
                copied = at;
            }
        }
        p = std::max(end, start);
    }
    out.append(line.substr(copied));
    return out;
}

// The start of the UTF-8 character that holds byte n (n itself when it starts one).
std::size_t characterStart(std::string_view s, std::size_t n) {
    while (n > 0 && n < s.size() && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    return n;
}

}  // namespace

bool isSecretKey(std::string_view key) {
    std::string lower = platform::strings::toLowerASCII(key);
    for (std::string_view marker : kMarkers)
        if (lower.find(marker) != std::string::npos) return true;
    return false;
}

std::string redactSecrets(std::string_view input) {
    const std::string withoutURLPasswords = maskURLPasswords(input);
    const std::string_view line = withoutURLPasswords;
    std::string out;
    std::size_t copied = 0;
    std::size_t p = 0;
    while (p < line.size()) {
        std::size_t markerLength = 0;
        if (!startsMarker(line[p])) {
            ++p;
            continue;
        }
        for (std::string_view marker : kMarkers) {
            if (at(line, p, marker)) {
                markerLength = marker.size();
                break;
            }
        }
        if (markerLength == 0) {
            ++p;
            continue;
        }
        std::size_t keyEnd = p + markerLength;
        while (keyEnd < line.size() && isKeyChar(line[keyEnd])) ++keyEnd;
        auto [start, end] = valueAfterKey(line, keyEnd);
        if (end > start) {
            out.append(line.substr(copied, start - copied));
            out.append(kRedactionMask);
            copied = end;
            p = end;
        } else {
            p = keyEnd;
        }
    }
    out.append(line.substr(copied));
    return out;
}

std::string cutLongLines(std::string_view text, std::size_t bound) {
    std::string out;
    std::size_t from = 0;
    while (from <= text.size()) {
        std::size_t end = text.find('\n', from);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(from, end - from);
        if (line.size() <= bound) {
            out.append(line);
        } else {
            // Room for the note of what was left out, whatever the count's digits.
            const std::string prefix = " [… ";
            const std::string suffix = " bytes left out]";
            const std::size_t room = prefix.size() + 20 + suffix.size();
            const std::size_t kept = characterStart(line, bound > room ? bound - room : 0);
            out.append(line.substr(0, kept));
            out.append(prefix + std::to_string(line.size() - kept) + suffix);
        }
        if (end == text.size()) break;
        out.push_back('\n');
        from = end + 1;
    }
    return out;
}

std::string logSafeText(std::string_view text) {
    // Cut first, so that masking never runs over megabytes; masking a kept part never lets a
    // secret out (a value cut short is masked to the cut). A mask longer than a short value it
    // hides may push a line past the bound again: cut once more.
    std::string masked = redactSecrets(cutLongLines(text));
    bool over = false;
    for (std::size_t from = 0; from < masked.size() && !over;) {
        std::size_t end = masked.find('\n', from);
        if (end == std::string::npos) end = masked.size();
        over = end - from > kMaxLogLineBytes;
        from = end + 1;
    }
    return over ? cutLongLines(masked) : masked;
}

}  // namespace platform
