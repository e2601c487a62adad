/*
 * Builds a fontconfig configuration in which outline fonts no longer offer glyphs for characters
 * shown as emoji by default. writePageFonts lists the installed fonts, picks those that cover such
 * a character, and has writeFontWithoutEmoji rebuild each one with a new character map. The byte
 * helpers read and write the big-endian fields of the font file, while FreeType supplies the old
 * map. The finished copies and the configuration file share one folder in the user's cache, so the
 * copies are reused by later runs. Nothing takes effect until usePageFonts gets the returned path,
 * and that must happen before the processes meant to inherit it are started.
 */
#include "platform/window/WebFonts.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <glib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/Log.h"

namespace platform::window {

namespace {

// Unicode's Emoji_Presentation=Yes characters (emoji-data.txt), as ranges.
constexpr std::pair<char32_t, char32_t> kEmojiPresentation[] = {
    {0x231A, 0x231B},   {0x23E9, 0x23EC},   {0x23F0, 0x23F0},   {0x23F3, 0x23F3},
    {0x25FD, 0x25FE},   {0x2614, 0x2615},   {0x2648, 0x2653},   {0x267F, 0x267F},
    {0x2693, 0x2693},   {0x26A1, 0x26A1},   {0x26AA, 0x26AB},   {0x26BD, 0x26BE},
    {0x26C4, 0x26C5},   {0x26CE, 0x26CE},   {0x26D4, 0x26D4},   {0x26EA, 0x26EA},
    {0x26F2, 0x26F3},   {0x26F5, 0x26F5},   {0x26FA, 0x26FA},   {0x26FD, 0x26FD},
    {0x2705, 0x2705},   {0x270A, 0x270B},   {0x2728, 0x2728},   {0x274C, 0x274C},
    {0x274E, 0x274E},   {0x2753, 0x2755},   {0x2757, 0x2757},   {0x2795, 0x2797},
    {0x27B0, 0x27B0},   {0x27BF, 0x27BF},   {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},
    {0x2B55, 0x2B55},   {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF}, {0x1F18E, 0x1F18E},
    {0x1F191, 0x1F19A}, {0x1F1E6, 0x1F1FF}, {0x1F201, 0x1F201}, {0x1F21A, 0x1F21A},
    {0x1F22F, 0x1F22F}, {0x1F232, 0x1F236}, {0x1F238, 0x1F23A}, {0x1F250, 0x1F251},
    {0x1F300, 0x1F320}, {0x1F32D, 0x1F335}, {0x1F337, 0x1F37C}, {0x1F37E, 0x1F393},
    {0x1F3A0, 0x1F3CA}, {0x1F3CF, 0x1F3D3}, {0x1F3E0, 0x1F3F0}, {0x1F3F4, 0x1F3F4},
    {0x1F3F8, 0x1F43E}, {0x1F440, 0x1F440}, {0x1F442, 0x1F4FC}, {0x1F4FF, 0x1F53D},
    {0x1F54B, 0x1F54E}, {0x1F550, 0x1F567}, {0x1F57A, 0x1F57A}, {0x1F595, 0x1F596},
    {0x1F5A4, 0x1F5A4}, {0x1F5FB, 0x1F64F}, {0x1F680, 0x1F6C5}, {0x1F6CC, 0x1F6CC},
    {0x1F6D0, 0x1F6D2}, {0x1F6D5, 0x1F6D7}, {0x1F6DC, 0x1F6DF}, {0x1F6EB, 0x1F6EC},
    {0x1F6F4, 0x1F6FC}, {0x1F7E0, 0x1F7EB}, {0x1F7F0, 0x1F7F0}, {0x1F90C, 0x1F93A},
    {0x1F93C, 0x1F945}, {0x1F947, 0x1F9FF}, {0x1FA70, 0x1FAFF},
};

// Font files are big-endian. The casts to unsigned char matter because a plain char may be signed,
// and a byte such as 0xF0 would then spread its sign bits over the result. There is no bounds
// check here, so callers compare the size first.
std::uint16_t read16(const std::string& b, std::size_t at) {
    return static_cast<std::uint16_t>((static_cast<unsigned char>(b[at]) << 8) |
                                      static_cast<unsigned char>(b[at + 1]));
}
std::uint32_t read32(const std::string& b, std::size_t at) {
    return (static_cast<std::uint32_t>(read16(b, at)) << 16) | read16(b, at + 2);
}
void put16(std::string& b, std::uint16_t v) {
    b.push_back(static_cast<char>(v >> 8));
    b.push_back(static_cast<char>(v & 0xff));
}
void put32(std::string& b, std::uint32_t v) {
    put16(b, static_cast<std::uint16_t>(v >> 16));
    put16(b, static_cast<std::uint16_t>(v & 0xffff));
}
// Overwrites four bytes already in the string, unlike put32, which appends.
void set32(std::string& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (24 - 8 * i)) & 0xff);
}

// Adds up the bytes as big-endian 32-bit words, letting the sum wrap, and counts the bytes missing
// from a last short word as zero. The five bytes 00 00 00 01 02 give 0x00000001 + 0x02000000 =
// 0x02000001.
std::uint32_t checksum(const std::string& b, std::size_t at, std::size_t length) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < length; i += 4) {
        std::uint32_t word = 0;
        for (std::size_t j = 0; j < 4; ++j)
            word = (word << 8) | (i + j < length ? static_cast<unsigned char>(b[at + i + j]) : 0u);
        sum += word;
    }
    return sum;
}

// The font's Unicode characters and their glyphs, in character order.
std::vector<std::pair<char32_t, std::uint32_t>> characterMap(const std::string& file) {
    std::vector<std::pair<char32_t, std::uint32_t>> map;
    FT_Library library = nullptr;
    // FreeType calls return zero on success. Any failure here or below leaves the map empty, which
    // writeFontWithoutEmoji takes as a reason to give up.
    if (FT_Init_FreeType(&library)) return map;
    FT_Face face = nullptr;
    if (!FT_New_Face(library, file.c_str(), 0, &face)) {
        if (!FT_Select_Charmap(face, FT_ENCODING_UNICODE)) {
            FT_UInt glyph = 0;
            FT_ULong c = FT_Get_First_Char(face, &glyph);
            // FreeType reports the end of the map by setting the glyph index to 0, so characters
            // without a glyph never enter the list.
            while (glyph != 0) {
                map.emplace_back(static_cast<char32_t>(c), glyph);
                c = FT_Get_Next_Char(face, c, &glyph);
            }
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return map;
}

// A character map of one Unicode table (format 12, every plane) for the characters given.
std::string cmapTable(const std::vector<std::pair<char32_t, std::uint32_t>>& map) {
    // A flat list, three numbers to a group, so the last group's start, end and first glyph sit at
    // size - 3, size - 2 and size - 1.
    std::vector<std::uint32_t> groups;  // start, end, first glyph
    for (const auto& [c, glyph] : map) {
        // A group grows only while characters and glyphs both advance by one. With the group 0x41,
        // 0x41, 36, the pair (0x42, 37) fits because 36 + (0x42 - 0x41) = 37, and the end becomes
        // 0x42; (0x42, 50) would open a new group. This relies on the map being in character
        // order.
        if (!groups.empty() && groups[groups.size() - 2] + 1 == c &&
            groups.back() + (c - groups[groups.size() - 3]) == glyph) {
            groups[groups.size() - 2] = c;
        } else {
            groups.insert(groups.end(), {static_cast<std::uint32_t>(c), static_cast<std::uint32_t>(c), glyph});
        }
    }
    const std::uint32_t count = static_cast<std::uint32_t>(groups.size() / 3);
    std::string t;
    put16(t, 0);   // version
    put16(t, 1);   // one table
    put16(t, 3);   // Windows
    put16(t, 10);  // Unicode, every plane
    // The 4 bytes of header and the single 8-byte record written before the subtable.
    put32(t, 12);  // where the table starts
    put16(t, 12);  // format
    put16(t, 0);
    // The subtable's own length: 16 bytes of fixed fields, from the format to the group count, and
    // 12 for each group.
    put32(t, 16 + 12 * count);
    put32(t, 0);  // language
    put32(t, count);
    for (std::uint32_t g : groups) put32(t, g);
    return t;
}

}  // namespace

bool isEmojiPresentation(char32_t c) {
    // Finds the first range starting after c, so only the range before it can hold c; the table
    // must stay sorted and without overlaps. For 0x231C that is 0x231A to 0x231B, whose end is too
    // low, so the answer is false. Below 0x231A there is no earlier range at all.
    auto it = std::upper_bound(std::begin(kEmojiPresentation), std::end(kEmojiPresentation), c,
                               [](char32_t v, const auto& range) { return v < range.first; });
    return it != std::begin(kEmojiPresentation) && c <= std::prev(it)->second;
}

bool writeFontWithoutEmoji(const std::string& source, const std::string& target) {
    std::ifstream in(source, std::ios::binary);
    std::string font((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (font.size() < 12) return false;
    const std::uint32_t version = read32(font, 0);
    // Font collections start with a different tag and are turned away here, since their table
    // directory is not at byte 4.
    if (version != 0x00010000u && version != 0x4F54544Fu /* OTTO */ && version != 0x74727565u)
        return false;
    const std::uint16_t tables = read16(font, 4);
    if (font.size() < 12u + 16u * tables) return false;
    auto map = characterMap(source);
    if (map.empty()) return false;
    // Removal keeps the remaining entries in order, as cmapTable needs.
    std::erase_if(map, [](const auto& entry) { return isEmojiPresentation(entry.first); });

    struct Table {
        std::uint32_t tag;
        std::string data;
    };
    std::vector<Table> all;
    bool hasCmap = false;
    for (std::uint16_t i = 0; i < tables; ++i) {
        const std::size_t record = 12 + 16u * i;
        const std::uint32_t tag = read32(font, record);
        const std::uint32_t offset = read32(font, record + 8);
        const std::uint32_t length = read32(font, record + 12);
        // Written as a subtraction because offset + length could wrap around in 32 bits and pass
        // the test.
        if (offset > font.size() || length > font.size() - offset) return false;
        if (tag == 0x636D6170u /* cmap */) {
            all.push_back({tag, cmapTable(map)});
            hasCmap = true;
        } else {
            // Other tables are carried over byte for byte. Glyph numbers therefore stay the same,
            // and tables that refer to glyphs by number still match.
            all.push_back({tag, font.substr(offset, length)});
        }
    }
    if (!hasCmap) return false;

    // The header can be reused because the number of tables and their order do not change.
    std::string out = font.substr(0, 12);
    // File position where the table data begins, after the header and directory: 172 for ten
    // tables.
    std::size_t at = 12 + 16u * tables;
    std::string body;
    std::size_t headAt = 0;
    for (const Table& t : all) {
        put32(out, t.tag);
        put32(out, checksum(t.data, 0, t.data.size()));
        put32(out, static_cast<std::uint32_t>(at + body.size()));
        put32(out, static_cast<std::uint32_t>(t.data.size()));
        if (t.tag == 0x68656164u /* head */) headAt = at + body.size();
        body += t.data;
        // Pads each table to a multiple of four, so 13 bytes take up 16, and the next one starts
        // aligned. The directory entry above keeps the unpadded length.
        body.resize((body.size() + 3) & ~std::size_t{3}, '\0');
    }
    out += body;
    // The whole file's check sum, as the head table keeps it.
    if (headAt && headAt + 12 <= out.size()) {
        // The field is part of what is summed, so it must be zero while the sum is taken. With the
        // difference stored, the whole file adds up to 0xB1B0AFBA.
        set32(out, headAt + 8, 0);
        set32(out, headAt + 8, 0xB1B0AFBAu - checksum(out, 0, out.size()));
    }
    // Written under a temporary name and renamed at the end, because writePageFonts takes an
    // existing copy as finished and would go on using a half-written one.
    std::ofstream file(target + ".part", std::ios::binary | std::ios::trunc);
    file.write(out.data(), static_cast<std::streamsize>(out.size()));
    file.close();
    if (!file) return false;
    std::error_code ec;
    std::filesystem::rename(target + ".part", target, ec);
    return !ec;
}

std::string writePageFonts(const std::string& system) {
    if (!FcInit()) return "";
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_COLOR, FC_CHARSET, nullptr);
    // An empty pattern matches every font of the current configuration.
    FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    if (!fonts) return "";

    const std::filesystem::path folder =
        std::filesystem::path(g_get_user_cache_dir()) / "pelmar" / "page-fonts";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::vector<std::string> replaced;
    for (int i = 0; i < fonts->nfont; ++i) {
        FcPattern* font = fonts->fonts[i];
        FcChar8* file = nullptr;
        FcBool color = FcFalse;
        int index = 0;
        FcCharSet* charset = nullptr;
        if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch ||
            FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) != FcResultMatch)
            continue;
        // A font lacking either property keeps the defaults set above: not colour, index 0.
        FcPatternGetBool(font, FC_COLOR, 0, &color);
        FcPatternGetInteger(font, FC_INDEX, 0, &index);
        // Colour fonts must stay as they are to supply the emoji. Entries with another index are
        // further faces or instances within a file, and the copy is made per file.
        if (color || index != 0) continue;
        bool hasEmoji = false;
        for (const auto& [from, to] : kEmojiPresentation) {
            for (char32_t c = from; c <= to && !hasEmoji; ++c)
                hasEmoji = FcCharSetHasChar(charset, c);
            if (hasEmoji) break;
        }
        if (!hasEmoji) continue;
        const std::string source = reinterpret_cast<const char*>(file);
        // One copy per version of the file: its path, size and time in the name.
        std::error_code e1, e2;
        const auto size = std::filesystem::file_size(source, e1);
        const auto time = std::filesystem::last_write_time(source, e2);
        if (e1 || e2) continue;
        const std::string key = source + "|" + std::to_string(size) + "|" +
                                std::to_string(time.time_since_epoch().count());
        gchar* hash = g_compute_checksum_for_string(G_CHECKSUM_SHA1, key.c_str(), -1);
        const std::filesystem::path copy =
            folder / (std::string(hash) + std::filesystem::path(source).extension().string());
        g_free(hash);
        // A font that cannot be copied is not added to the replaced list, so the configuration
        // does not reject it and pages keep the original.
        if (!std::filesystem::exists(copy, ec) && !writeFontWithoutEmoji(source, copy)) {
            log("WebFonts: cannot copy " + source);
            continue;
        }
        replaced.push_back(source);
    }
    FcFontSetDestroy(fonts);
    if (replaced.empty()) return "";

    // The system's configuration (or the one this process was given), the copies, and none
    // of the fonts they replace.
    auto escaped = [](const std::string& text) {
        // Paths go into XML, where a folder named R&D would otherwise make the file malformed.
        gchar* e = g_markup_escape_text(text.c_str(), -1);
        std::string out = e;
        g_free(e);
        return out;
    };
    std::string config =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
        "<fontconfig>\n  <include ignore_missing=\"yes\">" +
        escaped(system.empty() ? "/etc/fonts/fonts.conf" : system) + "</include>\n  <dir>" +
        escaped(folder.string()) + "</dir>\n  <selectfont>\n    <rejectfont>\n";
    // Rejection goes by the path of the original, so the copies, which lie in the cache folder,
    // are still accepted.
    for (const std::string& source : replaced)
        config += "      <glob>" + escaped(source) + "</glob>\n";
    config += "    </rejectfont>\n  </selectfont>\n</fontconfig>\n";
    const std::filesystem::path file = folder / "fonts.conf";
    {
        std::ofstream out(file.string() + ".part", std::ios::trunc);
        out << config;
        if (!out) return "";
    }
    // The block above has closed the stream by now, so its buffered text is written out before the
    // file takes its final name.
    std::filesystem::rename(file.string() + ".part", file, ec);
    if (ec) return "";
    return file.string();
}

void usePageFonts(const std::string& configuration) {
    // Page processes inherit it; this process has read its own configuration already.
    if (!configuration.empty()) g_setenv("FONTCONFIG_FILE", configuration.c_str(), TRUE);
}

}  // namespace platform::window
