// TpvCommonUtils' string helpers: request URLs, the text the server sends, links and digests.

#include <algorithm>
#include <array>

#include "platform/foundation/Strings.h"
#include "platform/security/Digest.h"
#include "platform/xml/HtmlEntities.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"
#include "tpvlib/Utilities/TpvSystemInfoManager.h"

namespace tpvlib {
namespace {

namespace strings = platform::strings;

constexpr std::string_view kController = "/phone_controller";
constexpr std::string_view kBoundary = "TPV_FORM_BOUNDARY_iOS";

bool isAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool isAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// White space of the plain-text conversion: ASCII blanks and line breaks plus next line, form
// feed and the Unicode line and paragraph separators.
bool isHtmlWhiteSpace(char16_t c) {
    switch (c) {
        case u' ':
        case u'\t':
        case u'\n':
        case u'\r':
        case u'\x0B':
        case u'\x0C':
        case u'\x85':
        case u'\u2028':
        case u'\u2029':
            return true;
        default:
            return false;
    }
}

// Tags that run inside a line: dropping them must not split the words around them.
bool isInlineTag(const std::u16string& name) {
    static const std::array<std::u16string_view, 11> kInline = {
        u"a", u"b", u"i", u"q", u"span", u"em", u"strong", u"cite", u"abbr", u"acronym", u"label"};
    return std::find(kInline.begin(), kInline.end(), name) != kInline.end();
}

bool startsWith(const std::u16string& text, std::size_t at, std::u16string_view part) {
    return text.compare(at, part.size(), part) == 0;
}

// ---- Web addresses ----

bool isLabelChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isPathChar(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("-_#!:.?+=&%@~*';,/$").find(c) != std::string_view::npos;
}

bool hasPrefixNoCase(std::string_view text, std::size_t at, std::string_view prefix) {
    if (at + prefix.size() > text.size()) return false;
    return strings::equalsIgnoringCase(text.substr(at, prefix.size()), prefix);
}

// Finds web addresses: an optional "http://" or "https://", labels of letters, digits and
// hyphens each ending in a dot, a top-level name of 2 to 6 letters, an optional ":port" and an
// optional path. Among several label counts the longest that leaves a valid top-level name
// wins, as a greedy pattern would choose.
//
// Trying that at every position and walking the labels from there would read a long run of
// labels ("a.a.a...") once per position. Instead two tables are filled in one pass from the
// end: where the run of label characters at each position ends, and, for a position just after
// a label's dot, the last position in the chain of labels from there that starts a valid
// top-level name. Each position then costs a fixed number of steps, and the ports and paths of
// the addresses found are read once, as the search resumes after them.
class AddressFinder {
  public:
    explicit AddressFinder(std::string_view text)
        : text_(text), runEnd_(text.size() + 1), lastName_(text.size() + 1, kNone) {
        const std::size_t n = text.size();
        runEnd_[n] = n;
        for (std::size_t j = n; j-- > 0;) runEnd_[j] = isLabelChar(text[j]) ? runEnd_[j + 1] : j;
        for (std::size_t j = n + 1; j-- > 0;) {
            std::size_t next = nextLabelEnd(j);
            std::size_t last = next == kNone ? kNone : lastName_[next];
            if (last == kNone && startsName(j)) last = j;
            lastName_[j] = last;
        }
    }

    // Length of the web address starting exactly at `at`, or 0.
    std::size_t lengthAt(std::size_t at) const {
        std::size_t p = at;
        if (hasPrefixNoCase(text_, p, "https://")) {
            p += 8;
        } else if (hasPrefixNoCase(text_, p, "http://")) {
            p += 7;
        }
        std::size_t first = nextLabelEnd(p);
        if (first == kNone || lastName_[first] == kNone) return 0;
        std::size_t start = lastName_[first];
        std::size_t end = start;
        while (end < text_.size() && end - start < 6 && isLetter(text_[end])) ++end;
        // Optional port.
        if (end + 1 < text_.size() && text_[end] == ':' && isAsciiDigit(text_[end + 1])) {
            end += 1;
            while (end < text_.size() && isAsciiDigit(text_[end])) ++end;
        }
        // Optional path.
        if (end < text_.size() && text_[end] == '/') {
            ++end;
            while (end < text_.size() && isPathChar(text_[end])) ++end;
        }
        return end - at;
    }

  private:
    static constexpr std::size_t kNone = std::string_view::npos;

    // The position after the dot of a label that starts at `q`, or kNone.
    std::size_t nextLabelEnd(std::size_t q) const {
        std::size_t r = runEnd_[q];
        if (r == q || r >= text_.size() || text_[r] != '.') return kNone;
        return r + 1;
    }
    // At least two letters: a top-level name can start here.
    bool startsName(std::size_t q) const {
        return q + 1 < text_.size() && isLetter(text_[q]) && isLetter(text_[q + 1]);
    }

    std::string_view text_;
    std::vector<std::size_t> runEnd_;
    std::vector<std::size_t> lastName_;
};

}  // namespace

std::string TpvCommonUtils::assembleUrl(const std::optional<std::string>& param) {
    const auto& info = TpvSystemInfoManager::instance();
    std::string url = info.hostUrl() + std::string(kController);
    if (!param) return strings::percentEscape(url);
    url += *param;
    if (!info.sessionId().empty()) url += "&session=" + info.sessionId();
    url += "&lang=" + info.currentLanguageDesc();
    return strings::percentEscape(url);
}

std::string TpvCommonUtils::assembleRequestUrl(std::string_view param) {
    return TpvSystemInfoManager::instance().hostUrl() + std::string(kController) +
           std::string(param);
}

std::string TpvCommonUtils::assembleXmlRequestUrl(std::string_view action, std::string_view xml) {
    return TpvSystemInfoManager::instance().hostUrl() + std::string(kController) +
           "?action=" + std::string(action) + "&strxml=" + stringByURLEncodingStringParameter(xml);
}

std::string TpvCommonUtils::stringByURLEncodingStringParameter(std::string_view text) {
    // Besides what a URL may never hold, the characters that delimit its parts, so the value
    // cannot end the query field it stands in; a blank becomes %20.
    constexpr std::string_view kDelimiters = "!*'();:@&=+$,/?%#[]";
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == ' ') {
            out += "%20";
        } else if (kDelimiters.find(c) != std::string_view::npos) {
            out += '%';
            out += kHex[static_cast<unsigned char>(c) >> 4];
            out += kHex[static_cast<unsigned char>(c) & 0xF];
        } else {
            out += strings::percentEscape(std::string_view(&c, 1));
        }
    }
    return out;
}

std::optional<std::string> TpvCommonUtils::replaceWithNewSessionId(std::string_view newSessionId,
                                                                   std::string_view url) {
    constexpr std::string_view kOpen = "<session_id>";
    constexpr std::string_view kClose = "</session_id>";
    if (url.empty() || !strings::contains(url, kOpen) || !strings::contains(url, kClose)) {
        return std::nullopt;
    }
    std::vector<std::string> pieces = strings::split(url, kOpen);
    if (pieces.size() != 2) return std::nullopt;
    if (!strings::contains(pieces[1], kClose)) return std::nullopt;
    std::vector<std::string> rest = strings::split(pieces[1], kClose);
    return pieces[0] + std::string(kOpen) + std::string(newSessionId) + std::string(kClose) +
           rest[1];
}

std::string TpvCommonUtils::convertParaToHttpBodyStr(const platform::Value& fields) {
    std::string body;
    const platform::Dictionary* entries = fields.dictionaryEntries();
    if (!entries) return body;
    for (const auto& [key, value] : *entries) {
        body += "--";
        body += kBoundary;
        body += "\nContent-Disposition: form-data; name=\"";
        body += key;
        body += "\"\r\n\r\n";
        body += value.stringValue();
        body += "\r\n";
    }
    return body;
}

std::optional<std::string> TpvCommonUtils::decodeForText(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return strings::percentDecode(*text);
}

std::string TpvCommonUtils::replaceHtmlSpecialChar(std::string_view text) {
    return strings::replaceAll(text, "&amp;", "&");
}

std::optional<std::string> TpvCommonUtils::replacePlusForText(
    const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return strings::replaceAll(*text, "+", " ");
}

std::optional<std::string> TpvCommonUtils::decodeAndReplacePlusForText(
    const std::optional<std::string>& text) {
    if (!text || text->empty()) return std::nullopt;
    std::string step = replaceHtmlSpecialChar(*text);
    std::optional<std::string> decoded = decodeForText(step);
    return replacePlusForText(decoded ? *decoded : step);
}

std::optional<std::string> TpvCommonUtils::replaceSpaceForText(
    const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return strings::replaceAll(*text, " ", "");
}

std::string TpvCommonUtils::stringByDecodingHTMLEntitiesFromContent(std::string_view text) {
    return platform::HtmlEntities::decode(text);
}

std::optional<std::string> TpvCommonUtils::convertingHTMLToPlainTextFromContent(
    const std::optional<std::string>& html) {
    if (!html || html->empty()) return std::nullopt;
    const std::u16string in = strings::toUTF16(*html);
    std::u16string out;
    std::size_t i = 0;
    const std::size_t n = in.size();
    auto atEnd = [&] { return i >= n; };
    while (!atEnd()) {
        // A run of ordinary characters is copied.
        std::size_t start = i;
        while (i < n && in[i] != u'<' && !isHtmlWhiteSpace(in[i])) ++i;
        out.append(in, start, i - start);
        if (atEnd()) break;
        if (in[i] == u'<') {
            if (startsWith(in, i, u"<!--")) {
                std::size_t close = in.find(u"-->", i + 4);
                i = close == std::u16string::npos ? n : close + 3;
                continue;
            }
            ++i;
            if (i < n && in[i] == u'/') ++i;
            std::u16string name;
            while (i < n && isAsciiLetter(in[i])) {
                char16_t c = in[i++];
                if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
                name.push_back(c);
            }
            std::size_t close = in.find(u'>', i);
            i = close == std::u16string::npos ? n : close + 1;
            if (!isInlineTag(name) && !out.empty() && !atEnd()) out.push_back(u' ');
        } else {
            while (i < n && isHtmlWhiteSpace(in[i])) ++i;
            if (!out.empty() && !atEnd()) out.push_back(u' ');
        }
    }
    return stringByDecodingHTMLEntitiesFromContent(strings::fromUTF16(out));
}

std::string TpvCommonUtils::parsedTextForHyperLink(std::string_view text) {
    return parsedTextUrl(text, true);
}

std::string TpvCommonUtils::parsedTextForHyperLinkNoBold(std::string_view text) {
    return parsedTextUrl(text, false);
}

std::vector<TpvCommonUtils::WebAddress> TpvCommonUtils::webAddressesInText(std::string_view text) {
    std::vector<WebAddress> found;
    const AddressFinder finder(text);
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t length = finder.lengthAt(i);
        if (length == 0) {
            ++i;
            continue;
        }
        std::string match(text.substr(i, length));
        std::string url =
            strings::contains(strings::toLowerASCII(match), "http") ? match : "http://" + match;
        found.push_back(WebAddress{i, length, std::move(url)});
        i += length;
    }
    return found;
}

std::string TpvCommonUtils::parsedTextUrl(std::string_view text, bool needBold) {
    std::string out;
    std::size_t copied = 0;
    for (const WebAddress& address : webAddressesInText(text)) {
        const std::string_view match = text.substr(address.start, address.length);
        const std::string& href = address.url;
        out.append(text.substr(copied, address.start - copied));
        if (needBold) {
            out += "<a href=\"" + href +
                   "\" style=\"color:#7D9EC0;text-decoration:none;text-shadow:1px 1px 1px "
                   "white;word-break:break-word\"><b>" +
                   std::string(match) + "</b></a>";
        } else {
            out += "<a href=\"" + href +
                   "\" style=\"font-family:ArialMT;color:#7D9EC0;text-shadow:1px 1px 1px "
                   "white;word-break:break-word\">" +
                   std::string(match) + "</a>";
        }
        copied = address.start + address.length;
    }
    out.append(text.substr(copied));
    return out;
}

std::string TpvCommonUtils::telFilter(std::string_view phone) {
    std::string out;
    for (char c : phone)
        if (c != '-' && c != '(' && c != ')' && c != '+' && c != ' ') out.push_back(c);
    return out;
}

void TpvCommonUtils::appenSpace(std::string& text) {
    if (!text.empty()) text += ", ";
}

void TpvCommonUtils::assemblePhoneNumber(const std::vector<std::string>& personPhones,
                                         std::string& phoneNumberStr) {
    for (std::size_t k = 0; k < personPhones.size(); ++k) {
        if (k > 0) phoneNumberStr += ",";
        phoneNumberStr += telFilter(personPhones[k]);
    }
}

void TpvCommonUtils::assembleEmails(const std::vector<std::string>& personEmails,
                                    std::string& emailStr) {
    emailStr += strings::join(personEmails, ",");
}

std::string TpvCommonUtils::hashStringAsMD5(std::string_view text) {
    std::size_t zero = text.find('\0');
    return platform::Digest::md5Hex(text.substr(0, zero));
}

std::string TpvCommonUtils::sha1(std::string_view text) { return platform::Digest::sha1Hex(text); }

}  // namespace tpvlib
