#include "DataStore/Entity/EntityObject.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "platform/foundation/Strings.h"
#include "tpvlib/Utilities/DB/TpvStatement.h"

namespace datastore {

using platform::Value;

namespace {

constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();

std::int32_t clampToInt32(std::int64_t value) {
    if (value < kInt32Min) return static_cast<std::int32_t>(kInt32Min);
    if (value > kInt32Max) return static_cast<std::int32_t>(kInt32Max);
    return static_cast<std::int32_t>(value);
}

std::int32_t doubleToInt32(double value) {
    if (std::isnan(value)) return 0;
    if (value <= static_cast<double>(kInt32Min)) return static_cast<std::int32_t>(kInt32Min);
    if (value >= static_cast<double>(kInt32Max)) return static_cast<std::int32_t>(kInt32Max);
    return static_cast<std::int32_t>(value);
}

std::string_view trimmed(std::string_view text) {
    constexpr std::string_view kSpace = " \t\r\n";
    auto first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) return {};
    auto last = text.find_last_not_of(kSpace);
    return text.substr(first, last - first + 1);
}

// A text that is a whole number ("12", "-3", "2.5", "1e3") as a number; absent otherwise, so
// that "12abc" or "" never turns into a number that was not sent.
Value numberFromText(std::string_view text) {
    text = trimmed(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return Value();
    const char* end = text.data() + text.size();
    std::int64_t integer = 0;
    auto [intEnd, intError] = std::from_chars(text.data(), end, integer);
    if (intError == std::errc() && intEnd == end) return Value(integer);
    double real = 0;
    auto [realEnd, realError] = std::from_chars(text.data(), end, real);
    if (realError == std::errc() && realEnd == end && std::isfinite(real)) return Value(real);
    return Value();
}

// Numbers and texts as a text; nothing for lists, objects and other kinds.
Value scalarText(const Value& value) {
    switch (value.type()) {
        case Value::Type::String:
            return value;
        case Value::Type::Integer:
        case Value::Type::Double:
        case Value::Type::Bool:
            return Value(value.stringValue());
        default:
            return Value();
    }
}

}  // namespace

// ---- Typed attributes ----

std::int32_t EntityObject::int32Attribute(std::string_view name) const {
    Value v = value(name);
    if (v.isDouble()) return doubleToInt32(v.doubleValue());
    if (v.isNumber()) return clampToInt32(v.intValue());
    if (const std::string* text = v.string()) return platform::strings::leadingInt32(*text);
    return 0;
}

double EntityObject::doubleAttribute(std::string_view name) const {
    Value v = value(name);
    return v.isNumber() || v.isString() ? v.doubleValue() : 0.0;
}

std::int64_t EntityObject::int64Attribute(std::string_view name) const {
    Value v = value(name);
    return v.isNumber() || v.isString() ? v.intValue() : 0;
}

std::optional<std::string> EntityObject::textAttribute(std::string_view name) const {
    Value v = scalarText(value(name));
    if (const std::string* text = v.string()) return *text;
    return std::nullopt;
}

void EntityObject::setInt32Attribute(std::string_view name, std::int32_t v) {
    setValue(name, Value(v));
}

void EntityObject::setDoubleAttribute(std::string_view name, double v) { setValue(name, Value(v)); }

void EntityObject::setInt64Attribute(std::string_view name, std::int64_t v) {
    setValue(name, Value(v));
}

void EntityObject::setTextAttribute(std::string_view name, std::optional<std::string> v) {
    setValue(name, v ? Value(std::move(*v)) : Value());
}

// ---- Value forms ----

std::int32_t EntityObject::intOf(const Value& entry, std::string_view key) {
    const Value& v = entry[key];
    switch (v.type()) {
        case Value::Type::Bool:
        case Value::Type::Integer:
            return clampToInt32(v.intValue());
        case Value::Type::Double:
            return doubleToInt32(v.doubleValue());
        case Value::Type::String:
            return platform::strings::leadingInt32(*v.string());
        default:
            return 0;
    }
}

Value EntityObject::textOf(const Value& entry, std::string_view key) {
    const Value& v = entry[key];
    if (v.isNull()) return Value(std::string());
    return scalarText(v);
}

Value EntityObject::plainNumberOf(const Value& entry, std::string_view key) {
    const Value& v = entry[key];
    switch (v.type()) {
        case Value::Type::Integer:
        case Value::Type::Double:
            return v;
        case Value::Type::Bool:
            return Value(v.intValue());
        case Value::Type::String:
            return numberFromText(*v.string());
        default:
            return Value();
    }
}

Value EntityObject::plainTextOf(const Value& entry, std::string_view key) {
    return scalarText(entry[key]);
}

Value EntityObject::presentOf(const Value& entry, std::string_view key) {
    const Value& v = entry[key];
    if (v.isAbsent()) return Value(std::string());
    return scalarText(v);
}

std::string EntityObject::textFormOf(const Value& entry, std::string_view key) {
    Value v = scalarText(entry[key]);
    const std::string* text = v.string();
    return text ? *text : std::string();
}

// ---- Fills ----

void EntityObject::fillInt(std::string_view attribute, const Value& entry, std::string_view key) {
    setValue(attribute, Value(intOf(entry, key)));
}

void EntityObject::fillText(std::string_view attribute, const Value& entry, std::string_view key) {
    setValue(attribute, textOf(entry, key));
}

void EntityObject::fillPlainNumber(std::string_view attribute, const Value& entry,
                                   std::string_view key) {
    setValue(attribute, plainNumberOf(entry, key));
}

void EntityObject::fillPlainText(std::string_view attribute, const Value& entry,
                                 std::string_view key) {
    setValue(attribute, plainTextOf(entry, key));
}

void EntityObject::fillPresent(std::string_view attribute, const Value& entry,
                               std::string_view key) {
    setValue(attribute, presentOf(entry, key));
}

void EntityObject::fillTextForm(std::string_view attribute, const Value& entry,
                                std::string_view key) {
    setValue(attribute, Value(textFormOf(entry, key)));
}

void EntityObject::fillColumnInt32(std::string_view attribute, const tpvlib::TpvStatement& row,
                                   int column) {
    setValue(attribute, Value(row.getInt32(column)));
}

void EntityObject::fillColumnDouble(std::string_view attribute, const tpvlib::TpvStatement& row,
                                    int column) {
    setValue(attribute, Value(row.getDouble(column)));
}

void EntityObject::fillColumnText(std::string_view attribute, const tpvlib::TpvStatement& row,
                                  int column) {
    std::optional<std::string> text = row.getString(column);
    setValue(attribute, text ? Value(std::move(*text)) : Value());
}

void EntityObject::copyAttributes(const platform::ManagedObject& from,
                                  std::initializer_list<std::string_view> names) {
    for (std::string_view name : names) setValue(name, from.value(name));
}

// ---- Relationships ----

void EntityObject::addToManyWithInverse(std::string_view toMany,
                                        const std::shared_ptr<EntityObject>& object,
                                        std::string_view inverseToOne) {
    if (!object) return;
    auto self = weak_from_this().lock();
    if (!self || object->context() != context()) return;
    auto formerOwner = object->toOne(inverseToOne);
    if (formerOwner && formerOwner != self) formerOwner->removeFromMany(toMany, object);
    addToMany(toMany, object);
    object->setToOne(inverseToOne, self);
}

void EntityObject::setToOneWithInverse(std::string_view toOne,
                                       const std::shared_ptr<EntityObject>& owner,
                                       std::string_view inverseToMany) {
    auto self = weak_from_this().lock();
    if (!self) return;
    if (owner && owner->context() != context()) return;
    auto formerOwner = this->toOne(toOne);
    if (formerOwner && formerOwner != owner) formerOwner->removeFromMany(inverseToMany, self);
    setToOne(toOne, owner);
    if (owner) owner->addToMany(inverseToMany, self);
}

}  // namespace datastore
