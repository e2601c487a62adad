#pragma once
// EqualityIndex: which objects of an entity hold a given value in an attribute, so that a fetch
// whose predicate is an equality on a plain attribute (FetchRequest::equals) looks at those
// objects only instead of every object of the entity. Finding each entry of a list reply again
// by its key would otherwise cost time quadratic in the list's length.
//
// Only the attributes some fetch asked about are kept (cover()). The index never leaves out an
// object holding the value; the fetch still tests each object it names, so an entry that has
// gone stale costs a test, never a wrong result.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/coredata/ManagedObject.h"

namespace platform {

class EqualityIndex {
  public:
    // The key a stored value is filed under: values the fetch's comparison holds equal share a
    // key (numbers by value whatever their type, texts and bytes by their bytes, dates by
    // time). nullopt for values no equality fetch can match (absent, null, lists,
    // dictionaries).
    static std::optional<std::string> keyOf(const Value& value);

    enum class Query { Key, Nothing, Unindexed };
    // The key to look a fetch's value up under: Nothing when no attribute can equal it (absent
    // or null), Unindexed when the index cannot answer (lists, dictionaries and not-a-number,
    // which the comparison holds equal to many keys).
    static Query queryKey(const Value& value, std::string* key);

    bool covers(std::string_view entity, std::string_view attribute) const;
    bool coversEntity(std::string_view entity) const;
    // Starts keeping the attribute; the caller then adds the objects it knows.
    void cover(std::string_view entity, std::string_view attribute);

    void add(std::string_view entity, ManagedObjectID id, const Dictionary& attributes);
    void remove(std::string_view entity, ManagedObjectID id, const Dictionary& attributes);
    void change(std::string_view entity, ManagedObjectID id, std::string_view attribute,
                const Value& before, const Value& after);

    // The ids filed under the key, and those whose value compares equal to every value of the
    // key's kind (not-a-number).
    void collect(std::string_view entity, std::string_view attribute, const std::string& key,
                 std::set<ManagedObjectID>& out) const;

  private:
    using Buckets = std::unordered_map<std::string, std::set<ManagedObjectID>>;
    using Attributes = std::map<std::string, Buckets, std::less<>>;
    void file(Buckets& buckets, const Value& value, ManagedObjectID id);
    void unfile(Buckets& buckets, const Value& value, ManagedObjectID id);

    std::map<std::string, Attributes, std::less<>> entities_;
};

}  // namespace platform
