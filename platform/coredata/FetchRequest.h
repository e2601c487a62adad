#pragma once
// FetchRequest: which objects of an entity a fetch returns and in what order. Predicates are
// callables with a description for logs (no format-string parser); sort descriptors name key
// paths (through to-one relationships) and compare numbers numerically, texts by their bytes
// and dates by time, with absent values first. Objects that compare equal on every key stay in
// insertion order.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

namespace platform {

class ManagedObject;

class FetchRequest {
  public:
    struct SortDescriptor {
        std::string keyPath;
        bool ascending = true;
    };

    struct Predicate {
        std::string description;
        std::function<bool(const ManagedObject&)> test;
        // Set by equals(): the attribute and value the test compares, so that a fetch looks
        // up the objects holding the value instead of testing every object of the entity.
        // Whoever sets it must keep test true only for objects where the two compare equal.
        struct Equality {
            std::string keyPath;
            Value value;
        };
        std::optional<Equality> equality = std::nullopt;
    };

    explicit FetchRequest(std::string entityName) : entityName(std::move(entityName)) {}

    // Predicate that holds when the key path's value equals the given value
    // ("groupId == 12"); numbers compare by value, whatever their type.
    static Predicate equals(std::string keyPath, Value value);

    std::string entityName;
    std::optional<Predicate> predicate;
    std::vector<SortDescriptor> sortDescriptors;
    std::size_t fetchLimit = 0;  // 0: no limit
    std::size_t fetchOffset = 0;

    // The sort order: negative, zero or positive as a sorts before, with or after b.
    static int compare(const Value& a, const Value& b);
};

}  // namespace platform
