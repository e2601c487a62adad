#include "platform/foundation/Value.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <variant>

#include "platform/foundation/IeeeDoubles.h"
#include "platform/foundation/Strings.h"

namespace platform {

struct Value::Payload {
    std::variant<std::string, platform::Bytes, platform::Array, platform::Dictionary> data;
};

namespace {

const Value& absentValue() {
    static const Value absent{};
    return absent;
}

std::string shortestDouble(double d) {
    if (std::isnan(d)) return "nan";
    if (std::isinf(d)) return d < 0 ? "-inf" : "inf";
    const ScopedIeeeDoubles ieee;  // a subnormal must not read as 0 below
    if (d == std::trunc(d) && std::fabs(d) < 1e15) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.0f", d);
        return buf;
    }
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, d);
    return std::string(buf, res.ptr);
}

}  // namespace

Value::Value(std::nullptr_t) : type_(Type::Null) {}
Value::Value(bool b) : type_(Type::Bool) { b_ = b; }
Value::Value(std::int64_t i, IntegerTag) : type_(Type::Integer) { i_ = i; }
Value::Value(double d) : type_(Type::Double) { d_ = d; }
Value::Value(const char* s) : Value(std::string(s ? s : "")) {}
Value::Value(std::string s)
    : type_(Type::String), p_(std::make_shared<Payload>(Payload{std::move(s)})) {}
Value::Value(std::string_view s) : Value(std::string(s)) {}
Value::Value(platform::Bytes b)
    : type_(Type::Bytes), p_(std::make_shared<Payload>(Payload{std::move(b)})) {}
Value::Value(platform::Date d) : type_(Type::Date) { d_ = d.secondsSince1970; }
Value::Value(platform::Array a)
    : type_(Type::Array), p_(std::make_shared<Payload>(Payload{std::move(a)})) {}
Value::Value(platform::Dictionary d)
    : type_(Type::Dictionary), p_(std::make_shared<Payload>(Payload{std::move(d)})) {}

Value Value::array(std::initializer_list<Value> items) { return Value(platform::Array(items)); }

Value Value::dictionary(std::initializer_list<std::pair<std::string, Value>> entries) {
    platform::Dictionary d;
    for (const auto& [k, v] : entries) d.set(k, v);
    return Value(std::move(d));
}

Value::Payload& Value::unique() {
    if (p_.use_count() > 1) p_ = std::make_shared<Payload>(*p_);
    return *p_;
}

bool Value::boolValue() const {
    switch (type_) {
        case Type::Bool:
            return b_;
        case Type::Integer:
            return i_ != 0;
        case Type::Double:
            return d_ != 0;
        case Type::String:
            return strings::leadingBool(*string());
        default:
            return false;
    }
}

std::int64_t Value::intValue() const {
    switch (type_) {
        case Type::Bool:
            return b_ ? 1 : 0;
        case Type::Integer:
            return i_;
        case Type::Double:
        case Type::Date: {
            if (std::isnan(d_)) return 0;
            if (d_ >= 9.2e18) return INT64_MAX;
            if (d_ <= -9.2e18) return INT64_MIN;
            return static_cast<std::int64_t>(d_);
        }
        case Type::String:
            return strings::leadingInteger(*string());
        default:
            return 0;
    }
}

double Value::doubleValue() const {
    switch (type_) {
        case Type::Bool:
            return b_ ? 1 : 0;
        case Type::Integer:
            return static_cast<double>(i_);
        case Type::Double:
        case Type::Date:
            return d_;
        case Type::String:
            return strings::leadingDouble(*string());
        default:
            return 0;
    }
}

std::string Value::stringValue() const {
    switch (type_) {
        case Type::Bool:
            return b_ ? "1" : "0";
        case Type::Integer:
            return std::to_string(i_);
        case Type::Double:
        case Type::Date:
            return shortestDouble(d_);
        case Type::String:
            return *string();
        default:
            return {};
    }
}

const std::string* Value::string() const {
    return type_ == Type::String ? &std::get<std::string>(p_->data) : nullptr;
}

const platform::Bytes* Value::bytes() const {
    return type_ == Type::Bytes ? &std::get<platform::Bytes>(p_->data) : nullptr;
}

std::optional<platform::Date> Value::date() const {
    if (type_ != Type::Date) return std::nullopt;
    return platform::Date{d_};
}

const platform::Array* Value::arrayItems() const {
    return type_ == Type::Array ? &std::get<platform::Array>(p_->data) : nullptr;
}

const platform::Dictionary* Value::dictionaryEntries() const {
    return type_ == Type::Dictionary ? &std::get<platform::Dictionary>(p_->data) : nullptr;
}

const Value& Value::operator[](std::string_view key) const {
    const platform::Dictionary* d = dictionaryEntries();
    return d ? d->get(key) : absentValue();
}

const Value& Value::operator[](std::size_t index) const {
    const platform::Array* a = arrayItems();
    if (!a || index >= a->size()) return absentValue();
    return (*a)[index];
}

const Value& Value::operator[](int index) const {
    if (index < 0) return absentValue();
    return (*this)[static_cast<std::size_t>(index)];
}

bool Value::contains(std::string_view key) const {
    const platform::Dictionary* d = dictionaryEntries();
    return d && d->contains(key);
}

std::size_t Value::size() const {
    if (auto* a = arrayItems()) return a->size();
    if (auto* d = dictionaryEntries()) return d->size();
    return 0;
}

Value& Value::set(std::string key, Value value) {
    if (isNil()) *this = Value(platform::Dictionary());
    if (type_ == Type::Dictionary) mutableDictionary().set(std::move(key), std::move(value));
    return *this;
}

bool Value::remove(std::string_view key) {
    if (type_ != Type::Dictionary) return false;
    return mutableDictionary().remove(key);
}

Value& Value::append(Value value) {
    if (isNil()) *this = Value(platform::Array());
    if (type_ == Type::Array) mutableArray().push_back(std::move(value));
    return *this;
}

platform::Array& Value::mutableArray() { return std::get<platform::Array>(unique().data); }

platform::Dictionary& Value::mutableDictionary() {
    return std::get<platform::Dictionary>(unique().data);
}

bool operator==(const Value& a, const Value& b) {
    using T = Value::Type;
    // Numbers compare by value across integer, double and bool, as the platform's numbers do.
    if (a.isNumber() && b.isNumber()) {
        if (a.type_ == T::Double || b.type_ == T::Double) return a.doubleValue() == b.doubleValue();
        return a.intValue() == b.intValue();
    }
    if (a.type_ != b.type_) return false;
    switch (a.type_) {
        case T::Absent:
        case T::Null:
            return true;
        case T::Date:
            return a.d_ == b.d_;
        default:
            if (a.p_ == b.p_) return true;
            return a.p_->data == b.p_->data;
    }
}

// ---- Dictionary ----

namespace {
using Index = std::unordered_map<std::string_view, std::size_t>;
constexpr std::size_t kIndexThreshold = 32;
}  // namespace

Dictionary::Dictionary(std::initializer_list<Entry> entries) {
    for (const auto& [k, v] : entries) set(k, v);
}

void Dictionary::rebuildIndex() const {
    if (entries_.size() < kIndexThreshold) {
        index_.reset();
        return;
    }
    auto index = std::make_shared<Index>();
    index->reserve(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i) index->emplace(entries_[i].first, i);
    index_ = index;
}

std::size_t Dictionary::indexOf(std::string_view key) const {
    if (entries_.size() < kIndexThreshold) {
        for (std::size_t i = 0; i < entries_.size(); ++i)
            if (entries_[i].first == key) return i;
        return entries_.size();
    }
    if (!index_) rebuildIndex();
    auto* index = static_cast<Index*>(index_.get());
    auto it = index->find(key);
    return it == index->end() ? entries_.size() : it->second;
}

const Value* Dictionary::find(std::string_view key) const {
    std::size_t i = indexOf(key);
    return i < entries_.size() ? &entries_[i].second : nullptr;
}

Value* Dictionary::find(std::string_view key) {
    std::size_t i = indexOf(key);
    return i < entries_.size() ? &entries_[i].second : nullptr;
}

const Value& Dictionary::get(std::string_view key) const {
    const Value* v = find(key);
    return v ? *v : absentValue();
}

void Dictionary::set(std::string key, Value value) {
    if (Value* existing = find(key)) {
        *existing = std::move(value);
        return;
    }
    // The index holds views of the keys, so a reallocation of the entries invalidates it.
    // Without one the new key just joins the index: rebuilding it on every insertion made
    // filling a large dictionary (a parsed reply, say) quadratic.
    bool reallocates = entries_.size() == entries_.capacity();
    entries_.emplace_back(std::move(key), std::move(value));
    if (reallocates || !index_) {
        index_.reset();
        return;
    }
    static_cast<Index*>(index_.get())->emplace(entries_.back().first, entries_.size() - 1);
}

bool Dictionary::remove(std::string_view key) {
    std::size_t i = indexOf(key);
    if (i >= entries_.size()) return false;
    index_.reset();
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
    return true;
}

void Dictionary::clear() {
    index_.reset();
    entries_.clear();
}

std::vector<std::string> Dictionary::keys() const {
    std::vector<std::string> keys;
    keys.reserve(entries_.size());
    for (const auto& e : entries_) keys.push_back(e.first);
    return keys;
}

bool operator==(const Dictionary& a, const Dictionary& b) {
    if (a.size() != b.size()) return false;
    for (const auto& [k, v] : a) {
        const Value* other = b.find(k);
        if (!other || !(*other == v)) return false;
    }
    return true;
}

}  // namespace platform
