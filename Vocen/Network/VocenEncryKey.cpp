#include "Vocen/Network/VocenEncryKey.h"

#include <mutex>
#include <utility>

namespace vocen {
namespace {

std::mutex& queryMutex() {
    static std::mutex m;
    return m;
}

EncryKeyQuery& querySlot() {
    static EncryKeyQuery query;
    return query;
}

}  // namespace

EncryKeyQuery setEncryKeyQuery(EncryKeyQuery query) {
    std::lock_guard lock(queryMutex());
    return std::exchange(querySlot(), std::move(query));
}

std::optional<VocenSessionKey> currentEncryKey() {
    EncryKeyQuery query;
    {
        std::lock_guard lock(queryMutex());
        query = querySlot();
    }
    if (!query) return std::nullopt;
    return query();
}

}  // namespace vocen
