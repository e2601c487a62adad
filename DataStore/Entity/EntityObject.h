#pragma once
// EntityObject: the base of the data store's entity classes, the objects the screens show from
// the per-run object context. An entity keeps its attributes by name in the managed object, so
// sort descriptors, section key paths and fetch predicates can name them; the classes add typed
// accessors and the fill operations that read a server reply entry or a cache row.
//
// Reply entries come from servers and are read defensively: a missing key, a JSON null or a
// value of the wrong type never fails a fill. The value forms the fills use:
//   int    the entry's value as a 32-bit integer (numbers truncated, numeric texts read, values
//          outside the 32-bit range clamped); missing, null or unreadable gives 0;
//   text   the entry's text: null becomes the empty text, a missing key leaves no value, a
//          number becomes its decimal text, a list or object leaves no value;
//   plain  the entry's value as it is, kept in the attribute's kind: a number attribute takes
//          numbers and numeric texts ("12", "3.5") and keeps no value for anything else; a text
//          attribute takes texts and the decimal text of numbers; missing or null leaves no
//          value;
//   present as text, except that a missing key gives the empty text and null leaves no value;
//   text form  always a text: missing and null give the empty text.
// Cache rows are read by 0-based column as int32, double or text (NULL text: no value).
//
// Number attributes are stored as integers or doubles, texts as texts, so equality predicates
// on ids ("groupId == 12") find what the fills stored.
//
// Relationships with an inverse keep both sides in step, as the store's model does: adding an
// object to a to-many relationship sets its to-one back-reference (taking it out of the set of
// its former owner), and setting the to-one adds it to the owner's set.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/coredata/ManagedObject.h"
#include "platform/foundation/Value.h"

namespace tpvlib {
class TpvStatement;
}

namespace datastore {

class EntityObject : public platform::ManagedObject {
  public:
    // Typed reads by attribute name: 0 for a number without value, nullopt for a missing text.
    std::int32_t int32Attribute(std::string_view name) const;
    double doubleAttribute(std::string_view name) const;
    // Whole numbers wider than 32 bits (item ids); texts read by their leading digits.
    std::int64_t int64Attribute(std::string_view name) const;
    std::optional<std::string> textAttribute(std::string_view name) const;

    void setInt32Attribute(std::string_view name, std::int32_t value);
    void setDoubleAttribute(std::string_view name, double value);
    void setInt64Attribute(std::string_view name, std::int64_t value);
    // nullopt removes the value.
    void setTextAttribute(std::string_view name, std::optional<std::string> value);

    // The value forms of the top of this file, as free readers of an entry's key.
    static std::int32_t intOf(const platform::Value& entry, std::string_view key);
    static platform::Value textOf(const platform::Value& entry, std::string_view key);
    static platform::Value plainNumberOf(const platform::Value& entry, std::string_view key);
    static platform::Value plainTextOf(const platform::Value& entry, std::string_view key);
    static platform::Value presentOf(const platform::Value& entry, std::string_view key);
    static std::string textFormOf(const platform::Value& entry, std::string_view key);

  protected:
    // Reply-entry fills: attribute <- entry[key] in the named form.
    void fillInt(std::string_view attribute, const platform::Value& entry, std::string_view key);
    void fillText(std::string_view attribute, const platform::Value& entry, std::string_view key);
    void fillPlainNumber(std::string_view attribute, const platform::Value& entry,
                         std::string_view key);
    void fillPlainText(std::string_view attribute, const platform::Value& entry,
                       std::string_view key);
    void fillPresent(std::string_view attribute, const platform::Value& entry,
                     std::string_view key);
    void fillTextForm(std::string_view attribute, const platform::Value& entry,
                      std::string_view key);

    // Cache-row fills: attribute <- column of the statement's current row.
    void fillColumnInt32(std::string_view attribute, const tpvlib::TpvStatement& row, int column);
    void fillColumnDouble(std::string_view attribute, const tpvlib::TpvStatement& row, int column);
    void fillColumnText(std::string_view attribute, const tpvlib::TpvStatement& row, int column);

    // Copies the named attributes as they are (no value stays no value).
    void copyAttributes(const platform::ManagedObject& from,
                        std::initializer_list<std::string_view> names);

    // Relationships with an inverse (see the top of this file).
    void addToManyWithInverse(std::string_view toMany, const std::shared_ptr<EntityObject>& object,
                              std::string_view inverseToOne);
    void setToOneWithInverse(std::string_view toOne, const std::shared_ptr<EntityObject>& owner,
                             std::string_view inverseToMany);

    template <class T>
    std::vector<std::shared_ptr<T>> typedToMany(std::string_view relationship) const {
        std::vector<std::shared_ptr<T>> out;
        for (auto& object : toMany(relationship)) {
            if (auto typed = std::dynamic_pointer_cast<T>(object)) out.push_back(std::move(typed));
        }
        return out;
    }
    template <class T>
    std::shared_ptr<T> typedToOne(std::string_view relationship) const {
        return std::dynamic_pointer_cast<T>(toOne(relationship));
    }
};

}  // namespace datastore

// Typed accessors of one attribute; the attribute's name is the getter's name.
#define DATASTORE_INT32_ATTRIBUTE(name, setter)                 \
    std::int32_t name() const { return int32Attribute(#name); } \
    void setter(std::int32_t value) { setInt32Attribute(#name, value); }
#define DATASTORE_INT64_ATTRIBUTE(name, setter)                 \
    std::int64_t name() const { return int64Attribute(#name); } \
    void setter(std::int64_t value) { setInt64Attribute(#name, value); }
#define DATASTORE_DOUBLE_ATTRIBUTE(name, setter)           \
    double name() const { return doubleAttribute(#name); } \
    void setter(double value) { setDoubleAttribute(#name, value); }
#define DATASTORE_TEXT_ATTRIBUTE(name, setter)                               \
    std::optional<std::string> name() const { return textAttribute(#name); } \
    void setter(std::optional<std::string> value) { setTextAttribute(#name, std::move(value)); }
