#include "Vocen/Network/VocenBase64.h"

#include <array>

namespace vocen {
namespace {

constexpr int kNotInAlphabet = -1;
constexpr int kPad = -2;

constexpr std::array<int, 256> makeTable() {
    std::array<int, 256> table{};
    for (int& v : table) v = kNotInAlphabet;
    constexpr std::string_view alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < alphabet.size(); ++i)
        table[static_cast<unsigned char>(alphabet[i])] = static_cast<int>(i);
    table[static_cast<unsigned char>('=')] = kPad;
    return table;
}

constexpr std::array<int, 256> kTable = makeTable();

int valueOf(char c) { return kTable[static_cast<unsigned char>(c)]; }

}  // namespace

platform::Bytes Base64Decode(std::string_view text) {
    // The text ends at its first NUL, as a C string would.
    if (auto nul = text.find('\0'); nul != std::string_view::npos) text = text.substr(0, nul);
    platform::Bytes out;
    out.reserve(text.size() * 3 / 4);
    for (std::size_t at = 0; at < text.size(); at += 4) {
        if (text.size() - at < 4) return {};
        const int a = valueOf(text[at]);
        const int b = valueOf(text[at + 1]);
        const int c = valueOf(text[at + 2]);
        const int d = valueOf(text[at + 3]);
        if (a < 0 || b < 0 || c == kNotInAlphabet || d == kNotInAlphabet) return {};
        out.push_back(static_cast<std::uint8_t>((a << 2) | (b >> 4)));
        if (c == kPad) continue;
        out.push_back(static_cast<std::uint8_t>(((b & 0x0f) << 4) | (c >> 2)));
        if (d == kPad) continue;
        out.push_back(static_cast<std::uint8_t>(((c & 0x03) << 6) | d));
    }
    return out;
}

}  // namespace vocen
