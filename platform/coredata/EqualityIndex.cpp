#include "platform/coredata/EqualityIndex.h"

#include <cmath>
#include <cstring>

namespace platform {

namespace {

// Not-a-number compares equal to every number (and every date) in a fetch's comparison, so
// such values are filed under one key per kind that every lookup of the kind also reads.
constexpr char kAnyNumber[] = "n*";
constexpr char kAnyDate[] = "d*";

std::string numberKey(char kind, double d) {
    if (d == 0) d = 0;  // -0 and 0 compare equal
    std::string key(1 + sizeof d, kind);
    std::memcpy(key.data() + 1, &d, sizeof d);
    return key;
}

}  // namespace

std::optional<std::string> EqualityIndex::keyOf(const Value& value) {
    switch (value.type()) {
        case Value::Type::Bool:
        case Value::Type::Integer:
        case Value::Type::Double: {
            // Integers compare exactly between themselves and by their double otherwise; the
            // double is the same for any two that compare equal.
            double d = value.doubleValue();
            return std::isnan(d) ? std::string(kAnyNumber) : numberKey('n', d);
        }
        case Value::Type::Date: {
            double d = value.date()->secondsSince1970;
            return std::isnan(d) ? std::string(kAnyDate) : numberKey('d', d);
        }
        case Value::Type::String:
            return "s" + *value.string();
        case Value::Type::Bytes: {
            const Bytes& bytes = *value.bytes();
            return "b" + std::string(bytes.begin(), bytes.end());
        }
        default:
            return std::nullopt;
    }
}

EqualityIndex::Query EqualityIndex::queryKey(const Value& value, std::string* key) {
    if (value.isNil()) return Query::Nothing;
    std::optional<std::string> k = keyOf(value);
    if (!k || *k == kAnyNumber || *k == kAnyDate) return Query::Unindexed;
    *key = std::move(*k);
    return Query::Key;
}

bool EqualityIndex::covers(std::string_view entity, std::string_view attribute) const {
    auto e = entities_.find(entity);
    return e != entities_.end() && e->second.find(attribute) != e->second.end();
}

bool EqualityIndex::coversEntity(std::string_view entity) const {
    return entities_.find(entity) != entities_.end();
}

void EqualityIndex::cover(std::string_view entity, std::string_view attribute) {
    auto e = entities_.find(entity);
    if (e == entities_.end()) e = entities_.emplace(std::string(entity), Attributes{}).first;
    if (e->second.find(attribute) == e->second.end())
        e->second.emplace(std::string(attribute), Buckets{});
}

void EqualityIndex::file(Buckets& buckets, const Value& value, ManagedObjectID id) {
    if (auto key = keyOf(value)) buckets[*key].insert(id);
}

void EqualityIndex::unfile(Buckets& buckets, const Value& value, ManagedObjectID id) {
    auto key = keyOf(value);
    if (!key) return;
    auto bucket = buckets.find(*key);
    if (bucket == buckets.end()) return;
    bucket->second.erase(id);
    if (bucket->second.empty()) buckets.erase(bucket);
}

void EqualityIndex::add(std::string_view entity, ManagedObjectID id,
                        const Dictionary& attributes) {
    auto e = entities_.find(entity);
    if (e == entities_.end()) return;
    for (auto& [attribute, buckets] : e->second) {
        if (const Value* value = attributes.find(attribute)) file(buckets, *value, id);
    }
}

void EqualityIndex::remove(std::string_view entity, ManagedObjectID id,
                           const Dictionary& attributes) {
    auto e = entities_.find(entity);
    if (e == entities_.end()) return;
    for (auto& [attribute, buckets] : e->second) {
        if (const Value* value = attributes.find(attribute)) unfile(buckets, *value, id);
    }
}

void EqualityIndex::change(std::string_view entity, ManagedObjectID id,
                           std::string_view attribute, const Value& before, const Value& after) {
    auto e = entities_.find(entity);
    if (e == entities_.end()) return;
    auto a = e->second.find(attribute);
    if (a == e->second.end()) return;
    unfile(a->second, before, id);
    file(a->second, after, id);
}

void EqualityIndex::collect(std::string_view entity, std::string_view attribute,
                            const std::string& key, std::set<ManagedObjectID>& out) const {
    auto e = entities_.find(entity);
    if (e == entities_.end()) return;
    auto a = e->second.find(attribute);
    if (a == e->second.end()) return;
    auto take = [&](const std::string& k) {
        auto bucket = a->second.find(k);
        if (bucket != a->second.end()) out.insert(bucket->second.begin(), bucket->second.end());
    };
    take(key);
    if (key[0] == 'n') take(kAnyNumber);
    if (key[0] == 'd') take(kAnyDate);
}

}  // namespace platform
