#pragma once
// The pinyin tables behind PYMethod and UnicodeUtils. They are generated at build time from
// ICU's GB18030 converter and its "Han-Latin" transliterator (one common Mandarin reading per
// character) by tools/PinyinTableGenerator.cpp.

#include <cstddef>
#include <cstdint>

namespace application::pinyin {

// Two-byte GB18030 codes: lead 0x81..0xFE, trail 0x40..0xFE.
inline constexpr int kTrailCount = 191;
inline constexpr std::size_t kReadingCount = 126 * kTrailCount;  // 24,066
// One entry per code at (lead - 0x81) * 191 + (trail - 0x40): 0 for no reading, else the
// 1-based position of the character's syllable in kSyllables.
extern const std::int32_t kReadings[kReadingCount];

// Position 0 the empty text; 1 to 405 upper-case syllables ("A", "AI", ... "ZUO", then "EI",
// "M", "N", "DIA", "CEN", "NOU", "JV", "QV", "XV", "LV", "NV", "LVE"; ü is written V);
// 406 to 505 the texts of the number-form row (lead 0xA2, trail t at t + 245): the decimal
// value of each numeral, the empty text for codes without one.
inline constexpr std::size_t kSyllableCount = 506;
extern const char* const kSyllables[kSyllableCount];

// The lower-case first letter of the pinyin of every UTF-16 code 0x4E00..0x9FA6, at code -
// 0x4E00; 0 for a character without a reading (and for the last code).
inline constexpr char16_t kFirstLetterStart = 0x4E00;
inline constexpr std::size_t kFirstLetterCount = 0x9FA6 - 0x4E00 + 1;  // 20,903
extern const unsigned char kFirstLetters[kFirstLetterCount];

}  // namespace application::pinyin
