#pragma once
// Typed reads from decoded replies (dictionaries as platform::Value). A missing key and JSON
// null both count as "no value" and give the default; a value of another type is converted the
// way the platform's number and string objects answer (the text "12" reads as the integer 12,
// the number 3 as the text "3"). Arrays and dictionaries have no number or text reading: the
// typed readers give their default for them. A receiver that is not a dictionary has no keys.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "KexIOSLib/base/Pair.h"
#include "platform/foundation/Value.h"

namespace KexIOSLib {

// The value as stored; `onNull` when it is missing or null.
platform::Value objectForKey(const platform::Value& dict, std::string_view key,
                             const platform::Value& onNull);

// Texts: strings as they are, numbers and bools in decimal ("3", "1.5", "1").
std::optional<std::string> string(const platform::Value& dict, std::string_view key);
std::string string(const platform::Value& dict, std::string_view key, std::string onNull);

// Numbers: numbers and bools as they are, texts read for their leading number.
std::optional<platform::Value> number(const platform::Value& dict, std::string_view key);
platform::Value number(const platform::Value& dict, std::string_view key, platform::Value onNull);

// The integer value (texts by their leading integer, doubles truncated); -1 by default.
std::int64_t integer(const platform::Value& dict, std::string_view key, std::int64_t onNull = -1);
// The boolean value (texts starting "Y", "y", "T", "t" or a non-zero digit); false by default.
bool boolean(const platform::Value& dict, std::string_view key, bool onNull = false);

// A pair of the key and its value; null when the key is missing (JSON null is a value).
PairPtr entry(const platform::Value& dict, std::string_view key);
// Always a pair; its cdr is absent when the key is missing. The default changes nothing.
PairPtr entry(const platform::Value& dict, std::string_view key, const platform::Value& onNull);

// The value is a string equal to the text.
bool hasString(const platform::Value& dict, std::string_view text, std::string_view key);
// The value is present and equal to the given value (numbers compare by value).
bool hasValue(const platform::Value& dict, const platform::Value& value, std::string_view key);
bool nullAtKey(const platform::Value& dict, std::string_view key);
bool notNullAtKey(const platform::Value& dict, std::string_view key);

// string(key, "") of each key, in the order of the keys.
std::vector<std::string> stringsForKeys(const platform::Value& dict,
                                        const std::vector<std::string>& keys);

}  // namespace KexIOSLib
