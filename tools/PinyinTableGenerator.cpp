// Writes the pinyin tables of PYMethod and UnicodeUtils (see
// Application/Project/Utils/PinyinTables.h) as a C++ source file:
//
//   PinyinTableGenerator <output.cpp>
//
// Readings come from ICU: each two-byte GB18030 code is decoded with ICU's converter and each
// Han character is spelled by the "Han-Latin" transliterator, which gives one common Mandarin
// reading. Tones are dropped and ü is written V. A few readings the syllable list does not
// carry are folded into a neighbour with the same initial, and the table rows the name index
// is known by are fixed whatever ICU says.

#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/uscript.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Positions 1..405. The alphabetical run ends with ZUO at 393; ZHANG is 370 and ZHONG 376.
const char* const kSyllableList[] = {
    "A",     "AI",     "AN",    "ANG",    "AO",   "BA",    "BAI",  "BAN",   "BANG",  "BAO",
    "BEI",   "BEN",    "BENG",  "BI",     "BIAN", "BIAO",  "BIE",  "BIN",   "BING",  "BO",
    "BU",    "CA",     "CAI",   "CAN",    "CANG", "CAO",   "CE",   "CENG",  "CHA",   "CHAI",
    "CHAN",  "CHANG",  "CHAO",  "CHE",    "CHEN", "CHENG", "CHI",  "CHONG", "CHOU",  "CHU",
    "CHUA",  "CHUAI",  "CHUAN", "CHUANG", "CHUI", "CHUN",  "CHUO", "CI",    "CONG",  "COU",
    "CU",    "CUAN",   "CUI",   "CUN",    "CUO",  "DA",    "DAI",  "DAN",   "DANG",  "DAO",
    "DE",    "DENG",   "DI",    "DIAN",   "DIAO", "DIE",   "DING", "DIU",   "DONG",  "DOU",
    "DU",    "DUAN",   "DUI",   "DUN",    "DUO",  "E",     "EN",   "ER",    "FA",    "FAN",
    "FANG",  "FEI",    "FEN",   "FENG",   "FO",   "FOU",   "FU",   "GA",    "GAI",   "GAN",
    "GANG",  "GAO",    "GE",    "GEI",    "GEN",  "GENG",  "GONG", "GOU",   "GU",    "GUA",
    "GUAI",  "GUAN",   "GUANG", "GUI",    "GUN",  "GUO",   "HA",   "HAI",   "HAN",   "HANG",
    "HAO",   "HE",     "HEI",   "HEN",    "HENG", "HONG",  "HOU",  "HU",    "HUA",   "HUAI",
    "HUAN",  "HUANG",  "HUI",   "HUN",    "HUO",  "JI",    "JIA",  "JIAN",  "JIANG", "JIAO",
    "JIE",   "JIN",    "JING",  "JIONG",  "JIU",  "JU",    "JUAN", "JUE",   "JUN",   "KA",
    "KAI",   "KAN",    "KANG",  "KAO",    "KE",   "KEN",   "KENG", "KONG",  "KOU",   "KU",
    "KUA",   "KUAI",   "KUAN",  "KUANG",  "KUI",  "KUN",   "KUO",  "LA",    "LAI",   "LAN",
    "LANG",  "LAO",    "LE",    "LEI",    "LENG", "LI",    "LIA",  "LIAN",  "LIANG", "LIAO",
    "LIE",   "LIN",    "LING",  "LIU",    "LONG", "LOU",   "LU",   "LUAN",  "LUN",   "LUO",
    "MA",    "MAI",    "MAN",   "MANG",   "MAO",  "ME",    "MEI",  "MEN",   "MENG",  "MI",
    "MIAN",  "MIAO",   "MIE",   "MIN",    "MING", "MIU",   "MO",   "MOU",   "MU",    "NA",
    "NAI",   "NAN",    "NANG",  "NAO",    "NE",   "NEI",   "NEN",  "NENG",  "NI",    "NIAN",
    "NIANG", "NIAO",   "NIE",   "NIN",    "NING", "NIU",   "NONG", "NU",    "NUAN",  "NUO",
    "O",     "OU",     "PA",    "PAI",    "PAN",  "PANG",  "PAO",  "PEI",   "PEN",   "PENG",
    "PI",    "PIAN",   "PIAO",  "PIE",    "PIN",  "PING",  "PO",   "POU",   "PU",    "QI",
    "QIA",   "QIAN",   "QIANG", "QIAO",   "QIE",  "QIN",   "QING", "QIONG", "QIU",   "QU",
    "QUAN",  "QUE",    "QUN",   "RAN",    "RANG", "RAO",   "RE",   "REN",   "RENG",  "RI",
    "RONG",  "ROU",    "RU",    "RUAN",   "RUI",  "RUN",   "RUO",  "SA",    "SAI",   "SAN",
    "SANG",  "SAO",    "SE",    "SEN",    "SENG", "SHA",   "SHAI", "SHAN",  "SHANG", "SHAO",
    "SHE",   "SHEN",   "SHENG", "SHI",    "SHOU", "SHU",   "SHUA", "SHUAI", "SHUAN", "SHUANG",
    "SHUI",  "SHUN",   "SHUO",  "SI",     "SONG", "SOU",   "SU",   "SUAN",  "SUI",   "SUN",
    "SUO",   "TA",     "TAI",   "TAN",    "TANG", "TAO",   "TE",   "TENG",  "TI",    "TIAN",
    "TIAO",  "TIE",    "TING",  "TONG",   "TOU",  "TU",    "TUAN", "TUI",   "TUN",   "TUO",
    "WA",    "WAI",    "WAN",   "WANG",   "WEI",  "WEN",   "WENG", "WO",    "WU",    "XI",
    "XIA",   "XIAN",   "XIANG", "XIAO",   "XIE",  "XIN",   "XING", "XIONG", "XIU",   "XU",
    "XUAN",  "XUE",    "XUN",   "YA",     "YAN",  "YANG",  "YAO",  "YE",    "YI",    "YIN",
    "YING",  "YONG",   "YOU",   "YU",     "YUAN", "YUE",   "YUN",  "ZA",    "ZAI",   "ZAN",
    "ZANG",  "ZAO",    "ZE",    "ZEI",    "ZEN",  "ZENG",  "ZHA",  "ZHAI",  "ZHAN",  "ZHANG",
    "ZHAO",  "ZHE",    "ZHEN",  "ZHENG",  "ZHI",  "ZHONG", "ZHOU", "ZHU",   "ZHUA",  "ZHUAI",
    "ZHUAN", "ZHUANG", "ZHUI",  "ZHUN",   "ZHUO", "ZI",    "ZONG", "ZOU",   "ZU",    "ZUAN",
    "ZUI",   "ZUN",    "ZUO",   "EI",     "M",    "N",     "DIA",  "CEN",   "NOU",   "JV",
    "QV",    "XV",     "LV",    "NV",     "LVE"};
constexpr int kListed = sizeof kSyllableList / sizeof kSyllableList[0];
static_assert(kListed == 405);

// Rare readings the list does not carry, folded into a syllable of the same initial.
const std::map<std::string, std::string> kFolded = {
    {"DEN", "DENG"}, {"ENG", "EN"}, {"FIAO", "FEI"},  {"HM", "M"},   {"KEI", "KE"}, {"LO", "LUO"},
    {"NUN", "NEN"},  {"RUA", "RU"}, {"SHEI", "SHUI"}, {"NVE", "NV"}, {"YO", "YOU"},
};

// Rows fixed whatever the transliterator says: (lead, trail, syllable or "" for none).
struct FixedRow {
    int lead, trail;
    const char* syllable;
};
const FixedRow kFixedRows[] = {
    {0xB0, 0xA1, "A"},      // 啊
    {0xB0, 0xA3, "AI"},     // 埃
    {0xD6, 0xD8, "ZHONG"},  // 重
    {0xB3, 0xA4, "ZHANG"},  // 长
    {0xB7, 0xF0, ""},       // 佛 (the walk gives "F" for it)
};

struct Icu {
    UConverter* gb = nullptr;
    std::unique_ptr<icu::Transliterator> hanLatin;
    const icu::Normalizer2* nfd = nullptr;
};

// The reading of one code point as upper-case ASCII with ü as V; "" when it has none.
std::string readingOf(Icu& icu, UChar32 c) {
    UErrorCode status = U_ZERO_ERROR;
    if (uscript_getScript(c, &status) != USCRIPT_HAN || U_FAILURE(status)) return "";
    icu::UnicodeString text(c);
    icu.hanLatin->transliterate(text);
    if (text.length() == 1 && text.char32At(0) == c) return "";  // no reading known
    icu::UnicodeString decomposed = icu.nfd->normalize(text, status);
    if (U_FAILURE(status)) return "";
    std::string out;
    for (int i = 0; i < decomposed.length(); ++i) {
        char16_t u = decomposed[i];
        if (u == 0x0308) {  // diaeresis: ü
            if (!out.empty() && out.back() == 'U') out.back() = 'V';
            continue;
        }
        if (u >= 'a' && u <= 'z') {
            out += static_cast<char>(u - 'a' + 'A');
        } else if (u >= 'A' && u <= 'Z') {
            out += static_cast<char>(u);
        } else if (u_getCombiningClass(u) == 0) {
            return "";  // something other than a plain syllable
        }
    }
    auto folded = kFolded.find(out);
    return folded == kFolded.end() ? out : folded->second;
}

// The code point of a two-byte GB18030 code, or -1 when the code holds no single character.
UChar32 decode(Icu& icu, int lead, int trail) {
    char bytes[2] = {static_cast<char>(lead), static_cast<char>(trail)};
    UChar units[4];
    UErrorCode status = U_ZERO_ERROR;
    ucnv_reset(icu.gb);
    int32_t n = ucnv_toUChars(icu.gb, units, 4, bytes, 2, &status);
    if (U_FAILURE(status) || n < 1) return -1;
    int32_t i = 0;
    UChar32 c;
    U16_NEXT(units, i, n, c);
    if (i != n || c == 0xFFFD || c == 0x1A) return -1;
    return c;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output.cpp>\n", argv[0]);
        return 2;
    }
    Icu icu;
    UErrorCode status = U_ZERO_ERROR;
    icu.gb = ucnv_open("GB18030", &status);
    ucnv_setToUCallBack(icu.gb, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    icu.hanLatin.reset(icu::Transliterator::createInstance("Han-Latin", UTRANS_FORWARD, status));
    icu.nfd = icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status)) {
        std::fprintf(stderr, "ICU: %s\n", u_errorName(status));
        return 1;
    }

    std::map<std::string, int> position;
    for (int i = 0; i < kListed; ++i) position[kSyllableList[i]] = i + 1;

    std::vector<int> readings(126 * 191, 0);
    int unplaced = 0;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            UChar32 c = decode(icu, lead, trail);
            if (c < 0) continue;
            std::string reading = readingOf(icu, c);
            if (reading.empty()) continue;
            auto found = position.find(reading);
            if (found == position.end()) {
                ++unplaced;
                continue;
            }
            readings[(lead - 0x81) * 191 + (trail - 0x40)] = found->second;
        }
    }
    for (const FixedRow& row : kFixedRows) {
        int value = *row.syllable ? position.at(row.syllable) : 0;
        readings[(row.lead - 0x81) * 191 + (row.trail - 0x40)] = value;
    }

    // Number-form row: the value of each numeral (Roman, numbered, bracketed, circled).
    std::vector<std::string> numberForms(100);
    for (int trail = 0xA1; trail <= 0xFE; ++trail) {
        UChar32 c = decode(icu, 0xA2, trail);
        if (c < 0) continue;
        double value = u_getNumericValue(c);
        if (value == U_NO_NUMERIC_VALUE || value < 1 || value != static_cast<int>(value)) continue;
        numberForms[trail + 245 - 406] = std::to_string(static_cast<int>(value));
    }

    std::vector<unsigned char> firstLetters;
    for (UChar32 c = 0x4E00; c <= 0x9FA6; ++c) {
        std::string reading = readingOf(icu, c);
        firstLetters.push_back(
            reading.empty() ? 0 : static_cast<unsigned char>(reading[0] - 'A' + 'a'));
    }
    firstLetters.back() = 0;

    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << "// Generated by tools/PinyinTableGenerator.cpp from ICU data; do not edit.\n"
        << "#include \"Application/Project/Utils/PinyinTables.h\"\n\n"
        << "namespace application::pinyin {\n\n"
        << "const std::int32_t kReadings[kReadingCount] = {\n";
    for (std::size_t i = 0; i < readings.size(); ++i)
        out << readings[i] << (i % 20 == 19 ? ",\n" : ",");
    out << "};\n\nconst char* const kSyllables[kSyllableCount] = {\n\"\",\n";
    for (int i = 0; i < kListed; ++i) out << '"' << kSyllableList[i] << "\",\n";
    for (const std::string& form : numberForms) out << '"' << form << "\",\n";
    out << "};\n\nconst unsigned char kFirstLetters[kFirstLetterCount] = {\n";
    for (std::size_t i = 0; i < firstLetters.size(); ++i)
        out << static_cast<int>(firstLetters[i]) << (i % 24 == 23 ? ",\n" : ",");
    out << "};\n\n}  // namespace application::pinyin\n";
    out.close();
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    if (unplaced > 0)
        std::fprintf(stderr, "pinyin tables: %d readings not in the list\n", unplaced);
    ucnv_close(icu.gb);
    return 0;
}
