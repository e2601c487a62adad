#include "platform/security/MemoryCredentialStore.h"

namespace platform {

bool MemoryCredentialStore::set(std::string_view service, std::string_view account,
                                std::string_view secret, std::string* error) {
    if (error) error->clear();
    std::lock_guard lock(mutex_);
    items_[{std::string(service), std::string(account)}] = std::string(secret);
    return true;
}

std::optional<std::string> MemoryCredentialStore::get(std::string_view service,
                                                      std::string_view account,
                                                      std::string* error) {
    if (error) error->clear();
    std::lock_guard lock(mutex_);
    auto it = items_.find({std::string(service), std::string(account)});
    if (it == items_.end()) return std::nullopt;
    return it->second;
}

bool MemoryCredentialStore::remove(std::string_view service, std::string_view account,
                                   std::string* error) {
    if (error) error->clear();
    std::lock_guard lock(mutex_);
    items_.erase({std::string(service), std::string(account)});
    return true;
}

}  // namespace platform
