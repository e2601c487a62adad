#pragma once
// Text helpers in the manner of the platform's string class, on UTF-8 std::strings.
//
// Lengths: the platform measures texts in UTF-16 code units, and the system compares and cuts
// texts by that measure, so utf16Length and utf16Substring count the same way (an emoji outside
// the Basic Multilingual Plane is 2 units, a Chinese character 1).
// Invalid UTF-8: functions that read characters treat each byte that does not begin a valid
// sequence as one U+FFFD replacement character.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::strings {

// ---- Percent escaping ----

// Escapes, as %XX of their UTF-8 bytes, the characters that may not stand in a URL: control
// characters, space, non-ASCII, and " # < > [ \ ] ^ ` { | }. Letters, digits, - _ . ! ~ * ' ( ),
// the reserved characters ; / ? : @ & = + $ , and "%" stay as they are, so a whole URL can be
// escaped without changing what its delimiters mean or doubling escapes already in it.
std::string percentEscape(std::string_view text);

// Escapes every byte except the unreserved A-Z a-z 0-9 - . _ ~, for a query key or value
// ("&", "=", "+", "#", "%", "/" and space all become escapes; space is %20).
std::string percentEscapeComponent(std::string_view text);

// Replaces %XX escapes by their bytes. nullopt when a "%" is not followed by two hexadecimal
// digits or the result is not valid UTF-8.
std::optional<std::string> percentDecode(std::string_view text);
// The same after turning every "+" into a space (form encoding; "%2B" still gives "+").
std::optional<std::string> percentDecodeForm(std::string_view text);

// ---- UTF-8 and UTF-16 ----

bool isValidUTF8(std::string_view text);
std::size_t codePointCount(std::string_view text);
std::size_t utf16Length(std::string_view text);
// The characters whose UTF-16 units lie wholly within [start, start + length): a surrogate pair
// cut by either end is left out rather than split, and the result is always valid UTF-8.
// A start past the end gives "".
std::string utf16Substring(std::string_view text, std::size_t start, std::size_t length);
// Appends one code point as UTF-8 (the caller keeps it a valid scalar value).
void appendUTF8(std::string& out, char32_t codePoint);
std::u16string toUTF16(std::string_view text);
// Unpaired surrogates become U+FFFD.
std::string fromUTF16(std::u16string_view text);
// Each invalid byte becomes U+FFFD; valid text comes back unchanged.
std::string sanitizeUTF8(std::string_view text);

// ---- Characters as a reader sees them ----
// A grapheme cluster is what a reader takes for one character and what editing and cutting
// treat as one: a letter with its accents, an emoji with its skin tone, joined members
// (👨‍👩‍👧) or tags, a flag's pair of regional indicators (🇨🇳), "\r\n". Positions are byte
// offsets of the UTF-8 text, clamped to it; invalid bytes stand alone.

// The start of the cluster that holds byte `n` (n itself when one starts there).
std::size_t graphemeStart(std::string_view text, std::size_t n);
// The start of the cluster before byte `n`: what a delete key at `n` removes begins there.
std::size_t previousGraphemeStart(std::string_view text, std::size_t n);
// The end of the cluster that holds byte `n` (the next cluster's start).
std::size_t nextGraphemeStart(std::string_view text, std::size_t n);

// ---- Everyday helpers ----

// Removes white space and line breaks (including the ideographic space U+3000, no-break space
// and the Unicode line and paragraph separators) from both ends.
std::string trim(std::string_view text);
// As the platform answers: an empty prefix or suffix is never found.
bool hasPrefix(std::string_view text, std::string_view prefix);
bool hasSuffix(std::string_view text, std::string_view suffix);
bool contains(std::string_view text, std::string_view part);
// Every non-overlapping occurrence, left to right. An empty target changes nothing.
std::string replaceAll(std::string_view text, std::string_view target,
                       std::string_view replacement);
// The pieces between separators, empty ones included ("a,,b" gives "a", "", "b"; "" gives one
// empty piece). An empty separator gives the whole text as one piece.
std::vector<std::string> split(std::string_view text, std::string_view separator);
std::string join(const std::vector<std::string>& pieces, std::string_view separator);

std::string toLowerASCII(std::string_view text);
std::string toUpperASCII(std::string_view text);
// Full Unicode case mapping, locale-independent ("ÄÖ" to "äö", "ß" to "SS").
std::string toLower(std::string_view text);
std::string toUpper(std::string_view text);
// Case-insensitive ordering by Unicode case folding: negative, zero or positive.
int compareCaseInsensitive(std::string_view a, std::string_view b);
bool equalsIgnoringCase(std::string_view a, std::string_view b);
// The text with its case folded and its diacritics taken off ("Café" and "CAFE" both give
// "cafe"), for comparisons that ignore both, as the platform's [cd] predicate options do.
std::string foldCaseAndDiacritics(std::string_view text);

// ---- Numbers from text, with the platform's leading-number rules ----
// Leading white space, an optional sign and the digits that follow are read; whatever comes
// after is ignored; no digits read as 0.

// Saturates at the 64-bit limits.
std::int64_t leadingInteger(std::string_view text);
// Saturates at the 32-bit limits, as the platform's intValue does.
std::int32_t leadingInt32(std::string_view text);
// Decimal digits, an optional fraction and an optional exponent ("  -1.5e3xyz" is -1500).
double leadingDouble(std::string_view text);
// True for a leading "Y", "y", "T", "t" or a non-zero digit (after white space, a sign and
// zeros).
bool leadingBool(std::string_view text);

}  // namespace platform::strings
