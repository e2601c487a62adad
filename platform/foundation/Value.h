#pragma once
// Value: the dynamic object of the system. Replies from servers, user defaults, notification
// user info and archives are all Values. A Value is one of: absent (nil: a missing key, a failed
// parse), JSON null, bool, integer, double, string (UTF-8), bytes, date, array, or a dictionary
// with string keys that keeps insertion order.
//
// Values have value semantics; arrays and dictionaries are shared until one copy is changed
// (copy on write), so passing a parsed reply around is cheap.
//
// Reading never fails: asking a dictionary for a missing key, or a non-dictionary for any key,
// gives the absent Value, and the scalar readers convert the way the original's number and
// string objects did (a string "12" reads as 12, a number 3 reads as "3").

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace platform {

using Bytes = std::vector<std::uint8_t>;

// A point in time as seconds since 1970-01-01 00:00:00 UTC.
struct Date {
    double secondsSince1970 = 0;
    friend bool operator==(const Date&, const Date&) = default;
    friend auto operator<=>(const Date&, const Date&) = default;
};

class Dictionary;
class Value;
using Array = std::vector<Value>;

enum class JSONStyle { Compact, Pretty };

class Value {
public:
    enum class Type : std::uint8_t {
        Absent,
        Null,
        Bool,
        Integer,
        Double,
        String,
        Bytes,
        Date,
        Array,
        Dictionary
    };

    Value() = default;
    Value(std::nullptr_t);
    Value(bool b);
    template <class T>
        requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
    Value(T i) : Value(static_cast<std::int64_t>(i), IntegerTag{}) {}
    Value(double d);
    Value(float f) : Value(static_cast<double>(f)) {}
    Value(const char* s);
    Value(std::string s);
    Value(std::string_view s);
    Value(platform::Bytes b);
    Value(platform::Date d);
    Value(platform::Array a);
    Value(platform::Dictionary d);

    Value(const Value&) = default;
    Value(Value&&) noexcept = default;
    Value& operator=(const Value&) = default;
    Value& operator=(Value&&) noexcept = default;
    ~Value() = default;

    static Value null() { return Value(nullptr); }
    static Value array(std::initializer_list<Value> items = {});
    static Value dictionary(std::initializer_list<std::pair<std::string, Value>> entries = {});

    Type type() const { return type_; }
    bool isAbsent() const { return type_ == Type::Absent; }
    bool isNull() const { return type_ == Type::Null; }
    // Absent or JSON null: "nothing there".
    bool isNil() const { return type_ == Type::Absent || type_ == Type::Null; }
    bool isBool() const { return type_ == Type::Bool; }
    bool isInteger() const { return type_ == Type::Integer; }
    bool isDouble() const { return type_ == Type::Double; }
    bool isNumber() const {
        return type_ == Type::Bool || type_ == Type::Integer || type_ == Type::Double;
    }
    bool isString() const { return type_ == Type::String; }
    bool isBytes() const { return type_ == Type::Bytes; }
    bool isDate() const { return type_ == Type::Date; }
    bool isArray() const { return type_ == Type::Array; }
    bool isDictionary() const { return type_ == Type::Dictionary; }
    explicit operator bool() const { return !isAbsent(); }

    // Converting readers, never failing.
    // boolValue: numbers are true when non-zero; strings as the platform read them (leading
    // "Y", "y", "T", "t" or a non-zero digit after optional white space and sign).
    bool boolValue() const;
    // intValue: doubles truncate; strings give their leading decimal integer (0 when none).
    std::int64_t intValue() const;
    // doubleValue: strings give their leading decimal number (0 when none).
    double doubleValue() const;
    // stringValue: strings as they are, integers in decimal, doubles in their shortest form
    // that reads back equal, bools as "1" or "0", dates as seconds; "" for anything else.
    std::string stringValue() const;

    // Typed access: null when the Value is of another type.
    const std::string* string() const;
    const platform::Bytes* bytes() const;
    std::optional<platform::Date> date() const;
    const platform::Array* arrayItems() const;
    const platform::Dictionary* dictionaryEntries() const;

    // Dictionary reading: absent for a missing key or a non-dictionary.
    const Value& operator[](std::string_view key) const;
    const Value& operator[](const char* key) const { return (*this)[std::string_view(key)]; }
    const Value& operator[](const std::string& key) const {
        return (*this)[std::string_view(key)];
    }
    // Array reading: absent past the end or for a non-array.
    const Value& operator[](std::size_t index) const;
    const Value& operator[](int index) const;
    bool contains(std::string_view key) const;
    // Number of elements of an array or entries of a dictionary; 0 for anything else.
    std::size_t size() const;
    bool empty() const { return size() == 0; }

    // Dictionary writing. An absent or null Value becomes an empty dictionary first; setting
    // on any other non-dictionary is ignored. Setting an existing key keeps its position.
    Value& set(std::string key, Value value);
    bool remove(std::string_view key);
    // Array writing. An absent or null Value becomes an empty array first.
    Value& append(Value value);
    // Mutable access to the container, made unique first. The Value must be of that type.
    platform::Array& mutableArray();
    platform::Dictionary& mutableDictionary();

    // JSON. Reading gives nullopt (and a message) for malformed text, invalid UTF-8 or nesting
    // deeper than kMaxJSONDepth. Integers that fit in 64 bits stay integers.
    static constexpr int kMaxJSONDepth = 512;
    static std::optional<Value> fromJSON(std::string_view text, std::string* error = nullptr);
    // Writing: absent and non-finite numbers are written as null, bytes as standard Base64
    // and dates as their seconds since 1970.
    std::string toJSON(JSONStyle style = JSONStyle::Compact) const;

    friend bool operator==(const Value& a, const Value& b);

private:
    struct IntegerTag {};
    struct Payload;  // string, bytes, array or dictionary, shared until written
    Value(std::int64_t i, IntegerTag);
    Payload& unique();

    Type type_ = Type::Absent;
    union {
        bool b_;
        std::int64_t i_ = 0;
        double d_;  // doubles and dates
    };
    std::shared_ptr<Payload> p_;
};

// An ordered dictionary of string keys. Iteration yields entries in insertion order.
class Dictionary {
public:
    using Entry = std::pair<std::string, Value>;

    Dictionary() = default;
    Dictionary(std::initializer_list<Entry> entries);
    // The lookup index holds views of this dictionary's own keys, so it is never copied.
    Dictionary(const Dictionary& other) : entries_(other.entries_) {}
    Dictionary(Dictionary&& other) noexcept : entries_(std::move(other.entries_)) {
        other.index_.reset();
    }
    Dictionary& operator=(const Dictionary& other) {
        if (this != &other) {
            index_.reset();
            entries_ = other.entries_;
        }
        return *this;
    }
    Dictionary& operator=(Dictionary&& other) noexcept {
        index_.reset();
        other.index_.reset();
        entries_ = std::move(other.entries_);
        return *this;
    }

    const Value* find(std::string_view key) const;
    Value* find(std::string_view key);
    const Value& get(std::string_view key) const;
    bool contains(std::string_view key) const { return find(key) != nullptr; }
    void set(std::string key, Value value);
    bool remove(std::string_view key);
    void clear();

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    std::vector<std::string> keys() const;
    std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
    std::vector<Entry>::const_iterator end() const { return entries_.end(); }
    // Writable iteration may change keys, so it drops the lookup index.
    std::vector<Entry>::iterator begin() {
        index_.reset();
        return entries_.begin();
    }
    std::vector<Entry>::iterator end() { return entries_.end(); }

    friend bool operator==(const Dictionary& a, const Dictionary& b);

private:
    std::size_t indexOf(std::string_view key) const;
    void rebuildIndex() const;

    std::vector<Entry> entries_;
    // Built only for larger dictionaries; small ones are searched in order.
    mutable std::shared_ptr<void> index_;
};

}  // namespace platform
