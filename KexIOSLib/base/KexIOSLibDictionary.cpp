#include "KexIOSLib/base/KexIOSLibDictionary.h"

#include "platform/foundation/Strings.h"

namespace KexIOSLib {

namespace {

bool isScalar(const platform::Value& v) { return v.isNumber() || v.isString(); }

// What a leading-number reading of a text gives: an integer unless a fraction or exponent
// follows the digits.
platform::Value numberFromText(const std::string& text) {
    std::string trimmed = platform::strings::trim(text);
    std::size_t i = 0;
    if (i < trimmed.size() && (trimmed[i] == '+' || trimmed[i] == '-')) ++i;
    while (i < trimmed.size() && trimmed[i] >= '0' && trimmed[i] <= '9') ++i;
    bool fractional =
        i < trimmed.size() && (trimmed[i] == '.' || trimmed[i] == 'e' || trimmed[i] == 'E');
    if (fractional) return platform::Value(platform::strings::leadingDouble(trimmed));
    return platform::Value(platform::strings::leadingInteger(trimmed));
}

}  // namespace

platform::Value objectForKey(const platform::Value& dict, std::string_view key,
                             const platform::Value& onNull) {
    const platform::Value& v = dict[key];
    return v.isNil() ? onNull : v;
}

std::optional<std::string> string(const platform::Value& dict, std::string_view key) {
    const platform::Value& v = dict[key];
    if (!isScalar(v)) return std::nullopt;
    return v.stringValue();
}

std::string string(const platform::Value& dict, std::string_view key, std::string onNull) {
    auto s = string(dict, key);
    return s ? *s : std::move(onNull);
}

std::optional<platform::Value> number(const platform::Value& dict, std::string_view key) {
    const platform::Value& v = dict[key];
    if (v.isNumber()) return v;
    if (v.isString()) return numberFromText(*v.string());
    return std::nullopt;
}

platform::Value number(const platform::Value& dict, std::string_view key, platform::Value onNull) {
    auto n = number(dict, key);
    return n ? *n : std::move(onNull);
}

std::int64_t integer(const platform::Value& dict, std::string_view key, std::int64_t onNull) {
    const platform::Value& v = dict[key];
    return isScalar(v) ? v.intValue() : onNull;
}

bool boolean(const platform::Value& dict, std::string_view key, bool onNull) {
    const platform::Value& v = dict[key];
    return isScalar(v) ? v.boolValue() : onNull;
}

PairPtr entry(const platform::Value& dict, std::string_view key) {
    const platform::Value& v = dict[key];
    if (v.isAbsent()) return nullptr;
    return Pair::cons(platform::Value(key), v);
}

PairPtr entry(const platform::Value& dict, std::string_view key, const platform::Value&) {
    return Pair::cons(platform::Value(key), dict[key]);
}

bool hasString(const platform::Value& dict, std::string_view text, std::string_view key) {
    const std::string* s = dict[key].string();
    return s && *s == text;
}

bool hasValue(const platform::Value& dict, const platform::Value& value, std::string_view key) {
    const platform::Value& v = dict[key];
    return !v.isAbsent() && v == value;
}

bool nullAtKey(const platform::Value& dict, std::string_view key) { return dict[key].isNil(); }

bool notNullAtKey(const platform::Value& dict, std::string_view key) {
    return !nullAtKey(dict, key);
}

std::vector<std::string> stringsForKeys(const platform::Value& dict,
                                        const std::vector<std::string>& keys) {
    std::vector<std::string> out;
    out.reserve(keys.size());
    for (const auto& k : keys) out.push_back(string(dict, k, ""));
    return out;
}

}  // namespace KexIOSLib
